#include "ui/modules/lua_editor/lexer_catch_up.h"

#include <Qsci/qsciscintilla.h>

#include <QElapsedTimer>

namespace {

using Sci = QsciScintillaBase;

long send(const QsciScintilla *editor, unsigned int msg, long w = 0, long l = 0)
{
    return editor->SendScintilla(msg, static_cast<unsigned long>(w), l);
}

} // namespace

void LexerCatchUp::attach(QsciScintilla *editor)
{
    m_editor = editor;
    m_styled_once = 0;
}

void LexerCatchUp::text_inserted(long position, long length, int lines_added)
{
    if (lines_added > 1)
        m_styled_once = qMin(m_styled_once, position);
    else if (position < m_styled_once)
        m_styled_once += length;
}

void LexerCatchUp::text_deleted(long position, long length)
{
    if (position < m_styled_once)
        m_styled_once -= qMin(length, m_styled_once - position);
}

bool LexerCatchUp::done() const
{
    if (!m_editor || !m_editor->lexer())
        return true;
    const long styled = send(m_editor, Sci::SCI_GETENDSTYLED);
    return styled >= send(m_editor, Sci::SCI_GETLENGTH) || styled < m_styled_once;
}

bool LexerCatchUp::advance(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Whole lines only: the lexer takes the style before the start as its state, and a
        // start inside a word would leave it in a state it never leaves (every later line drawn
        // as a keyword). Its own styling starts at line starts too.
        const long styled = send(m_editor, Sci::SCI_GETENDSTYLED);
        const long from = send(m_editor, Sci::SCI_POSITIONFROMLINE,
                               send(m_editor, Sci::SCI_LINEFROMPOSITION, styled));
        const long length = send(m_editor, Sci::SCI_GETLENGTH);
        const long last_line = send(m_editor, Sci::SCI_LINEFROMPOSITION, qMin(length, from + CHUNK));
        const long to = qMin(length, send(m_editor, Sci::SCI_POSITIONFROMLINE, last_line + 1));
        send(m_editor, Sci::SCI_COLOURISE, from, to > from ? to : length);
        const long reached = send(m_editor, Sci::SCI_GETENDSTYLED);
        if (reached <= styled)
            return true; // the lexer makes no progress: leave it as it is
        m_styled_once = qMax(m_styled_once, reached);
        if (clock.elapsed() >= ms)
            return done();
    }
    return true;
}
