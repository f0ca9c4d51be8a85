#pragma once

#include <QList>
#include <QtGlobal>

class QsciScintilla;

// One run of same-styled characters of a document line, in minimap pixels before scaling.
// `style` is the lexer style of the run, or NO_STYLE for the plain block of an editor without
// a lexer.
struct MiniMapBlock
{
    static constexpr int NO_STYLE = -1;

    int x = 0;
    int width = 0;
    int style = NO_STYLE;

    bool operator==(const MiniMapBlock &other) const = default;
};

// The minimap's blocks per document line, built on demand from the editor's text and lexer
// styles, and kept across edits: a text change forgets only the lines it touched (and shifts the
// rest), and lines the lexer has restyled since they were built are marked stale, so a key press
// in a long document costs a few lines, not the whole document.
//
// The lexer styles lazily, up to what the editor has shown; a line built beyond that point is
// built from provisional styles and rebuilt once the lexer has reached it.
class MiniMapLineCache
{
public:
    enum class State : quint8
    {
        MISSING, // never built, or its text changed: nothing to paint
        STALE,   // built from styles the lexer has changed since: paintable, to be rebuilt
        FRESH
    };

    static constexpr double CHAR_WIDTH_PX = 0.8;

    // Binds to the editor (or none) and forgets everything.
    void attach(QsciScintilla *editor);
    // Forgets every line; sized to the editor's line count.
    void reset();
    // Width the blocks may use (the strip's width less its margins); a change forgets every line.
    void set_usable_width(int width);
    int usable_width() const { return m_usable_width; }

    // A text change: `line` is the first line touched, `lines_added` may be negative.
    void text_modified(int line, int lines_added);
    // Brings the cache in step with the editor before painting: resets it when the editor's
    // document, lexer or line count no longer fit it, and marks lines the lexer has restyled.
    void sync();
    // Whether the editor still holds the document, lexer and line count the cache was made for.
    bool fits_editor() const;

    // Whether any line was forgotten or marked stale since the last call: the picture needs
    // painting again.
    bool take_changes();

    int line_count() const { return int(m_lines.size()); }
    State state(int line) const { return m_lines[line].state; }
    const QList<MiniMapBlock> &blocks(int line) const { return m_lines[line].blocks; }
    // Builds the line's blocks unless they are fresh.
    void build(int line);

    // The blocks of one line as the editor holds it now.
    static QList<MiniMapBlock> build_line(const QsciScintilla *editor, int line, int usable_width);

private:
    struct Entry
    {
        QList<MiniMapBlock> blocks;
        State state = State::MISSING;
    };

    // Past this many line insertions and removals between two syncs (a replace-all of line
    // breaks) shifting the cache costs more than rebuilding it.
    static constexpr int MAX_SHIFTS = 256;

    QsciScintilla *m_editor = nullptr;
    QList<Entry> m_lines;
    int m_usable_width = 0;
    int m_restyle_from = 0;
    int m_shifts = 0;
    bool m_reset_pending = true;
    bool m_changed = true;
    long m_document = 0;
    const void *m_lexer = nullptr;
};
