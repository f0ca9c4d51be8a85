#pragma once

class QsciScintilla;

// What the Lua lexer says about a place in an editor's text, for the typing aids: whether a
// character is part of a comment or a string. The text before the place is styled first when the
// lexer has not reached it yet (the caret line is on screen, so that is a short way at most).
namespace lua_text_context {

// The character at `pos` is inside a comment or a string (its delimiters included).
bool is_comment_or_string(QsciScintilla *editor, long pos);

// Something typed at `pos` would land inside a comment: a line comment before it on its line,
// or a block comment not closed before it.
bool is_inside_comment(QsciScintilla *editor, long pos);

} // namespace lua_text_context
