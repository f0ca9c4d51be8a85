#include "ui/modules/lua_editor/minimap_line_cache.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <QChar>
#include <QVarLengthArray>

#include <cmath>

namespace {

using Sci = QsciScintillaBase;

long send(const QsciScintilla *editor, unsigned int msg, long w = 0, long l = 0)
{
    return editor->SendScintilla(msg, static_cast<unsigned long>(w), l);
}

// Length of the UTF-8 sequence a lead byte opens; a stray byte counts as one character, as it
// does in the editor.
int sequence_length(uchar lead)
{
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return lead < 0xF8 ? 4 : 1;
}

bool is_space_at(const char *bytes, int length)
{
    const uchar lead = uchar(bytes[0]);
    if (lead < 0x80)
        return lead == ' ' || (lead >= '\t' && lead <= '\r');
    const QString decoded = QString::fromUtf8(bytes, length);
    return decoded.size() >= 1 && decoded.at(0).isSpace();
}

// One character of a line as read from the editor: where its bytes start and its style.
struct Char
{
    int style;
    bool space;
};

// Whether anything but whitespace follows `from` up to `to`, read in bounded pieces so a very
// long line is not copied whole.
bool has_text_after(const QsciScintilla *editor, long from, long to)
{
    constexpr long CHUNK = 4096;
    QByteArray buffer;
    while (from < to) {
        long end = qMin(to, from + CHUNK);
        buffer.resize(end - from + 1);
        editor->SendScintilla(Sci::SCI_GETTEXTRANGE, from, end, buffer.data());
        // Never split a character: end the piece before an incomplete sequence.
        int usable = int(end - from);
        int back = usable - 1;
        while (back > 0 && (uchar(buffer[back]) & 0xC0) == 0x80)
            --back;
        if (end < to && back >= 0 && back + sequence_length(uchar(buffer[back])) > usable)
            usable = qMax(1, back);
        for (int i = 0; i < usable;) {
            const int n = qMin(sequence_length(uchar(buffer[i])), usable - i);
            if (!is_space_at(buffer.constData() + i, n))
                return true;
            i += n;
        }
        from += usable;
    }
    return false;
}

} // namespace

void MiniMapLineCache::attach(QsciScintilla *editor)
{
    m_editor = editor;
    reset();
}

void MiniMapLineCache::reset()
{
    m_lines.clear();
    if (m_editor) {
        m_lines.resize(m_editor->lines());
        m_document = send(m_editor, Sci::SCI_GETDOCPOINTER);
        m_lexer = m_editor->lexer();
    }
    m_restyle_from = 0;
    m_shifts = 0;
    m_reset_pending = false;
    m_changed = true;
}

void MiniMapLineCache::set_usable_width(int width)
{
    if (width == m_usable_width)
        return;
    m_usable_width = width;
    for (Entry &entry : m_lines)
        entry = Entry();
    m_changed = true;
}

void MiniMapLineCache::text_modified(int line, int lines_added)
{
    m_restyle_from = qMin(m_restyle_from, line);
    m_changed = true;
    if (m_reset_pending || line < 0 || line >= m_lines.size()) {
        m_reset_pending = true;
        return;
    }
    if (lines_added != 0 && ++m_shifts > MAX_SHIFTS) {
        m_reset_pending = true;
        return;
    }
    if (lines_added > 0)
        m_lines.insert(line + 1, lines_added, Entry());
    else if (lines_added < 0)
        m_lines.remove(line + 1, qMin<qsizetype>(-lines_added, m_lines.size() - line - 1));
    m_lines[line] = Entry();
}

void MiniMapLineCache::sync()
{
    if (!m_editor) {
        m_lines.clear();
        return;
    }
    if (m_reset_pending || !fits_editor()) {
        reset();
        return;
    }
    m_shifts = 0;
    // Lines the lexer has styled since they were built, or since a change above them, may now
    // read differently (an opened long comment recolours everything below it).
    const long styled_end = send(m_editor, Sci::SCI_GETENDSTYLED);
    const int styled = styled_end >= send(m_editor, Sci::SCI_GETLENGTH)
                           ? int(m_lines.size())
                           : int(send(m_editor, Sci::SCI_LINEFROMPOSITION, styled_end));
    for (int line = qMax(0, m_restyle_from); line < qMin<int>(styled, m_lines.size()); ++line) {
        if (m_lines[line].state == State::FRESH) {
            m_lines[line].state = State::STALE;
            m_changed = true;
        }
    }
    m_restyle_from = styled;
}

bool MiniMapLineCache::take_changes()
{
    const bool changed = m_changed;
    m_changed = false;
    return changed;
}

bool MiniMapLineCache::fits_editor() const
{
    if (!m_editor)
        return m_lines.isEmpty();
    return m_lines.size() == m_editor->lines() &&
           m_document == send(m_editor, Sci::SCI_GETDOCPOINTER) && m_lexer == m_editor->lexer();
}

void MiniMapLineCache::build(int line)
{
    Entry &entry = m_lines[line];
    if (entry.state == State::FRESH)
        return;
    entry.blocks = build_line(m_editor, line, m_usable_width);
    entry.state = State::FRESH;
}

QList<MiniMapBlock> MiniMapLineCache::build_line(const QsciScintilla *editor, int line,
                                                 int usable_width)
{
    QList<MiniMapBlock> blocks;
    if (!editor || usable_width <= 0)
        return blocks;
    const long start = send(editor, Sci::SCI_POSITIONFROMLINE, line);
    const long end = send(editor, Sci::SCI_GETLINEENDPOSITION, line);
    if (start < 0 || end <= start)
        return blocks;

    // Characters past this one land right of the usable width, and a run reaching it is cut
    // there anyway, so a very long line is read only this far.
    const int cap_chars = int(std::ceil(usable_width / CHAR_WIDTH_PX)) + 2;
    const long read_end = qMin(end, start + long(cap_chars + 1) * 4);
    QByteArray styled(int(read_end - start) * 2 + 2, '\0');
    editor->SendScintilla(Sci::SCI_GETSTYLEDTEXT, start, read_end, styled.data());

    // Characters of the part read: style of the first byte, and whether it is whitespace.
    QVarLengthArray<Char, 128> chars;
    const int bytes = int(read_end - start);
    for (int i = 0; i < bytes;) {
        const int n = sequence_length(uchar(styled[2 * i]));
        if (i + n > bytes && read_end < end)
            break; // the rest of this character was not read
        const int len = qMin(n, bytes - i);
        char sequence[4];
        for (int k = 0; k < len; ++k)
            sequence[k] = styled[2 * (i + k)];
        chars.append(Char{uchar(styled[2 * i + 1]), is_space_at(sequence, len)});
        i += len;
    }

    // The line's length without trailing whitespace, as far as it matters here.
    int trimmed = int(chars.size());
    const bool more = read_end < end && has_text_after(editor, read_end, end);
    if (!more) {
        while (trimmed > 0 && chars[trimmed - 1].space)
            --trimmed;
    }
    if (trimmed == 0)
        return blocks;

    auto add = [&](int from, int to, int style) {
        const int x = int(std::floor(from * CHAR_WIDTH_PX)) + 2;
        int width = int(std::floor((to - from) * CHAR_WIDTH_PX));
        if (width <= 0 || x >= usable_width)
            return;
        width = qMin(width, usable_width - x);
        blocks.append(MiniMapBlock{x, width, style});
    };

    if (!editor->lexer()) {
        const int width = qMin(int(std::floor(trimmed * CHAR_WIDTH_PX)), usable_width);
        if (width > 0)
            blocks.append(MiniMapBlock{2, width, MiniMapBlock::NO_STYLE});
        return blocks;
    }
    int run_start = 0;
    for (int i = 1; i <= trimmed; ++i) {
        if (i == trimmed || chars[i].style != chars[run_start].style) {
            add(run_start, i, chars[run_start].style);
            run_start = i;
        }
    }
    return blocks;
}
