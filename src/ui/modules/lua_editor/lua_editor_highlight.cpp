#include "ui/modules/lua_editor/lua_editor.h"

#include "ui/skin/skin_manager.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

// A selection longer than this cannot be a word worth highlighting; checking its length first
// keeps a select-all from copying the whole text on every selection change.
constexpr int MAX_WORD_BYTES = 256;

// Occurrences are marked over the lines on screen and this many more on each side, so a short
// scroll already finds them in place; the view's scrolling asks for a new pass.
constexpr int HIGHLIGHT_MARGIN_LINES = 50;

bool is_word_char(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// At least two characters, only letters, digits and "_", at least one letter or digit.
bool is_highlightable(const QString &word)
{
    if (word.size() < 2)
        return false;
    bool has_alnum = false;
    for (const QChar c : word) {
        if (!is_word_char(c))
            return false;
        has_alnum = has_alnum || c.isLetterOrNumber();
    }
    return has_alnum;
}

} // namespace

void LuaEditor::on_selection_changed()
{
    clear_word_highlight();
    const bool selected = hasSelectedText();
    if (selected != m_show_whitespace) {
        m_show_whitespace = selected;
        viewport()->update();
    }
    if (!selected)
        return;
    const long from = SendScintilla(SCI_GETSELECTIONSTART);
    const long to = SendScintilla(SCI_GETSELECTIONEND);
    if (to - from > MAX_WORD_BYTES)
        return;
    const QString word = selectedText();
    if (!is_highlightable(word))
        return;
    m_highlighted_word = word;
    highlight_word();
}

void LuaEditor::clear_word_highlight()
{
    if (m_highlighted_word.isEmpty())
        return;
    m_highlighted_word.clear();
    SendScintilla(SCI_SETINDICATORCURRENT, SELECTION_INDICATOR);
    SendScintilla(SCI_INDICATORCLEARRANGE, 0, length());
}

// Marks every whole-word, case-sensitive occurrence of the highlighted word near the view.
void LuaEditor::highlight_word()
{
    const QString word = m_highlighted_word;
    SendScintilla(SCI_INDICSETSTYLE, SELECTION_INDICATOR, INDIC_ROUNDBOX);
    SendScintilla(SCI_INDICSETFORE, SELECTION_INDICATOR,
                  get_qcolor(QStringLiteral("marker_selection")));
    SendScintilla(SCI_INDICSETUNDER, SELECTION_INDICATOR, true);
    SendScintilla(SCI_SETINDICATORCURRENT, SELECTION_INDICATOR);
    SendScintilla(SCI_INDICATORCLEARRANGE, 0, length());

    const int first_visible = int(SendScintilla(SCI_DOCLINEFROMVISIBLE, firstVisibleLine()));
    const int on_screen = int(SendScintilla(SCI_LINESONSCREEN));
    const int last_visible =
        int(SendScintilla(SCI_DOCLINEFROMVISIBLE, firstVisibleLine() + qMax(on_screen, 1)));
    const int first = qMax(0, first_visible - HIGHLIGHT_MARGIN_LINES);
    const int last = qMin(lines() - 1, last_visible + HIGHLIGHT_MARGIN_LINES);
    const int start = line_start(first);
    const int end = line_end_with_eol(last);
    if (end <= start)
        return;

    QByteArray bytes(end - start + 1, Qt::Uninitialized); // room for the closing NUL
    SendScintilla(SCI_GETTEXTRANGE, start, end, bytes.data());
    const QString range = QString::fromUtf8(bytes.constData(), end - start);

    // Walk the matches in order, converting character offsets to byte offsets as we go.
    qsizetype scanned = 0;
    int byte_offset = 0;
    for (qsizetype at = range.indexOf(word); at >= 0; at = range.indexOf(word, at + 1)) {
        const qsizetype after = at + word.size();
        if ((at > 0 && is_word_char(range.at(at - 1))) ||
            (after < range.size() && is_word_char(range.at(after))))
            continue;
        byte_offset += int(QStringView(range).mid(scanned, at - scanned).toUtf8().size());
        scanned = at;
        SendScintilla(SCI_INDICATORFILLRANGE, start + byte_offset, word.toUtf8().size());
    }
}

void LuaEditor::paintEvent(QPaintEvent *e)
{
    QsciScintilla::paintEvent(e);
    if (m_show_whitespace)
        paint_whitespace_marks();
}

// A small arrow for each tab and a dot for each space of the leading whitespace of the lines on
// screen, drawn over the component's own painting.
void LuaEditor::paint_whitespace_marks()
{
    try {
        QPainter painter(viewport());
        painter.setPen(QPen(m_whitespace_color, 1));
        const int width = viewport()->width();
        const int first_display = firstVisibleLine();
        const int end_display = qMin(first_display + int(SendScintilla(SCI_LINESONSCREEN)) + 1,
                                     int(SendScintilla(SCI_VISIBLEFROMDOCLINE, lines())));
        const int space = int(SendScintilla(SCI_TEXTWIDTH, 0UL, " "));
        int previous_line = -1;
        for (int display = first_display; display < end_display; ++display) {
            const int line = int(SendScintilla(SCI_DOCLINEFROMVISIBLE, display));
            if (line == previous_line || line >= lines())
                continue; // a wrapped line's later parts, or past the end
            previous_line = line;
            const int h = int(SendScintilla(SCI_TEXTHEIGHT, line));
            const int start = line_start(line);
            const int end = int(SendScintilla(SCI_GETLINEENDPOSITION, line));
            for (int pos = start; pos < end; ++pos) {
                const int c = int(SendScintilla(SCI_GETCHARAT, pos));
                if (c != ' ' && c != '\t')
                    break;
                const int x = int(SendScintilla(SCI_POINTXFROMPOSITION, 0, pos));
                if (x > width)
                    break;
                const int y = int(SendScintilla(SCI_POINTYFROMPOSITION, 0, pos)) + h / 2;
                if (c == '\t') {
                    painter.drawLine(x + 2, y, x + 11, y);
                    painter.drawLine(x + 8, y - 3, x + 11, y);
                    painter.drawLine(x + 8, y + 3, x + 11, y);
                } else {
                    painter.fillRect(x + space / 2, y, 2, 2, m_whitespace_color);
                }
            }
        }
    } catch (...) {
        // Marks are decoration; a failure just leaves them out.
    }
}
