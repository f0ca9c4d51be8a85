/*
 * Marks one line of a QScintilla editor in the skin's translucent error colour, using two layers:
 * a background marker and an indicator box over the line's text. of() keeps a single instance per
 * editor as a direct child, so the editor owns and deletes it. The constructor defines both
 * styles, then follows skin changes and edit notifications. mark() always clears first, so at most
 * one line is marked; m_handle is -1 whenever nothing is marked.
 */
#include "ui/modules/lua_editor/error_line_marker.h"

#include "ui/skin/skin_manager.h"

#include <Qsci/qsciscintilla.h>

namespace {

using Sci = QsciScintillaBase;
// Translucent, so the text and the selection stay readable on it in both themes.
constexpr int MARK_ALPHA = 70;

} // namespace

ErrorLineMarker *ErrorLineMarker::of(QsciScintilla *editor)
{
    if (!editor)
        return nullptr;
    // Only direct children are searched, so a marker created for another editor nested inside this
    // one is not reused.
    if (auto *existing = editor->findChild<ErrorLineMarker *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new ErrorLineMarker(editor);
}

ErrorLineMarker::ErrorLineMarker(QsciScintilla *editor) : QObject(editor), m_editor(editor)
{
    m_editor->markerDefine(QsciScintilla::Background, MARKER);
    m_editor->SendScintilla(Sci::SCI_INDICSETSTYLE, INDICATOR, Sci::INDIC_FULLBOX);
    m_editor->SendScintilla(Sci::SCI_INDICSETUNDER, INDICATOR, 1L);
    apply_colour();
    // The listener is keyed on this object and removed in the destructor, so the callback never
    // runs after the marker is gone.
    skin_manager().add_listener(this, [this] { apply_colour(); });
    connect(m_editor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *, int, int, int, int, int, int, int) {
                on_modified(position, type);
            });
}

ErrorLineMarker::~ErrorLineMarker()
{
    skin_manager().remove_listener(this);
}

void ErrorLineMarker::apply_colour()
{
    QColor colour = get_qcolor(QStringLiteral("log_error"));
    colour.setAlpha(MARK_ALPHA);
    m_editor->setMarkerBackgroundColor(colour, MARKER);
    m_editor->SendScintilla(Sci::SCI_INDICSETFORE, INDICATOR, colour);
    m_editor->SendScintilla(Sci::SCI_INDICSETALPHA, INDICATOR, MARK_ALPHA);
    m_editor->SendScintilla(Sci::SCI_INDICSETOUTLINEALPHA, INDICATOR, MARK_ALPHA);
}

void ErrorLineMarker::mark(int line)
{
    clear();
    // An out-of-range line still leaves the old mark cleared.
    if (line < 0 || line >= m_editor->lines())
        return;
    m_handle = m_editor->markerAdd(line, MARKER);
    // The caret goes to the marked line, and the caret line's background covers a marker's:
    // the box over the line's text stays in sight.
    const long start = m_editor->positionFromLineIndex(line, 0);
    const long end = m_editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    m_editor->SendScintilla(Sci::SCI_SETINDICATORCURRENT, INDICATOR);
    // An empty line has end equal to start, so the fill still covers one position; for a line
    // starting and ending at 40, the box spans 40 to 41.
    m_editor->SendScintilla(Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start),
                            qMax(1L, end - start));
}

void ErrorLineMarker::clear()
{
    if (m_handle >= 0)
        m_editor->markerDeleteHandle(m_handle);
    m_handle = -1;
    m_editor->SendScintilla(Sci::SCI_SETINDICATORCURRENT, INDICATOR);
    // Clears over the whole document, not just the marked line.
    m_editor->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL, m_editor->length());
}

int ErrorLineMarker::marked_line() const
{
    return m_handle >= 0 ? m_editor->markerLine(m_handle) : -1;
}

void ErrorLineMarker::on_modified(int position, int type)
{
    if (m_handle < 0 || !(type & (Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT)))
        return;
    const int line = marked_line();
    // Deleting the whole line takes the marker with it.
    if (line < 0) {
        clear();
        return;
    }
    const long edited =
        m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    if (edited == line)
        clear();
}
