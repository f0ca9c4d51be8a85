#pragma once

class QsciScintilla;

// Has an editor's lexer style the document beyond what the editor has shown, a few milliseconds
// at a time, so the minimap can colour lines never scrolled into view (the editor styles lazily,
// only as far as it paints). Text styled once is not styled again after an edit above it: the
// editor restyles what it shows, and the rest keeps the styles it had. Only text never styled, or
// pasted in as several lines, is styled here.
class LexerCatchUp
{
public:
    void attach(QsciScintilla *editor);
    void text_inserted(long position, long length, int lines_added);
    void text_deleted(long position, long length);

    // Whether anything is left to style.
    bool done() const;
    // Styles for about `ms` milliseconds; true once nothing is left.
    bool advance(int ms);

private:
    // Bytes styled between two looks at the clock, rounded up to whole lines.
    static constexpr long CHUNK = 32 * 1024;

    QsciScintilla *m_editor = nullptr;
    // Everything before this position has been styled once.
    long m_styled_once = 0;
};
