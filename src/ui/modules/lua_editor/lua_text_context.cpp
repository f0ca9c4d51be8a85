/*
 * Answers questions about a text position from the styles the Lua lexer gives characters. When the
 * lexer has not reached the position yet, it styles on demand up to there. style_at does that
 * step; the tests then sort the style into comment or string. is_inside_comment looks at the
 * character before the position, because text typed there joins what precedes it.
 */
#include "ui/modules/lua_editor/lua_text_context.h"

#include <Qsci/qscilexerlua.h>
#include <Qsci/qsciscintilla.h>

namespace lua_text_context {

namespace {

using Sci = QsciScintillaBase;

long send(QsciScintilla *editor, unsigned int msg, long w = 0, long l = 0)
{
    return editor->SendScintilla(msg, static_cast<unsigned long>(w), l);
}

// The lexer style of the character at `pos`, styling up to it first; -1 without a lexer.
int style_at(QsciScintilla *editor, long pos)
{
    // -1 covers a missing lexer and a position at or past the end; neither test counts -1 as a
    // comment or string.
    if (!editor->lexer() || pos < 0 || pos >= send(editor, Sci::SCI_GETLENGTH))
        return -1;
    const long styled = send(editor, Sci::SCI_GETENDSTYLED);
    // Styling is needed only when the styled end has not passed pos. For example, styled to 500
    // with pos 620: the lexer runs from the start of 500's line to 621, so pos itself gets a
    // style.
    if (styled <= pos) {
        // From a line start, as the component styles.
        const long from = send(editor, Sci::SCI_POSITIONFROMLINE,
                               send(editor, Sci::SCI_LINEFROMPOSITION, styled));
        send(editor, Sci::SCI_COLOURISE, from, pos + 1);
    }
    return int(send(editor, Sci::SCI_GETSTYLEAT, pos));
}

int char_at(QsciScintilla *editor, long pos)
{
    // Masked to 0..255, so a byte above 127 never compares as a negative value.
    return int(send(editor, Sci::SCI_GETCHARAT, pos)) & 0xFF;
}

bool is_comment_style(int style)
{
    return style == QsciLexerLua::Comment || style == QsciLexerLua::LineComment || style == 3;
}

bool is_string_style(int style)
{
    return style == QsciLexerLua::String || style == QsciLexerLua::Character ||
           style == QsciLexerLua::LiteralString || style == QsciLexerLua::UnclosedString;
}

// The block comment that the character before `pos` belongs to ends with it: "]]" or "]==]".
bool block_comment_closes_before(QsciScintilla *editor, long pos)
{
    // For "]==]" ending just before pos: at starts on the last ']', steps over both '=' and finds
    // ']'. An at below 1 leaves no room for the opening ']'.
    long at = pos - 1;
    if (at < 1 || char_at(editor, at) != ']')
        return false;
    --at;
    while (at >= 0 && char_at(editor, at) == '=')
        --at;
    return at >= 0 && char_at(editor, at) == ']';
}

} // namespace

bool is_comment_or_string(QsciScintilla *editor, long pos)
{
    const int style = style_at(editor, pos);
    return is_comment_style(style) || is_string_style(style);
}

bool is_inside_comment(QsciScintilla *editor, long pos)
{
    // Position 0 has no character before it.
    if (pos <= 0)
        return false;
    const int style = style_at(editor, pos - 1);
    const int before = char_at(editor, pos - 1);
    // After the newline that ends a line comment, typing starts a new line outside the comment.
    if (style == QsciLexerLua::LineComment)
        return before != '\n' && before != '\r';
    if (style == QsciLexerLua::Comment || style == 3)
        return !block_comment_closes_before(editor, pos);
    return false;
}

} // namespace lua_text_context
