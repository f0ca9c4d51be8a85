#pragma once

#include <Qsci/qscilexerlua.h>
#include <Qsci/qsciscintilla.h>

#include <QString>

namespace bench {

// The baseline the editor page is measured against: the component alone with its Lua lexer.
inline QsciScintilla *bare_lua_editor(const QString &text)
{
    auto *editor = new QsciScintilla;
    editor->setUtf8(true);
    editor->setLexer(new QsciLexerLua(editor));
    editor->setText(text);
    return editor;
}

} // namespace bench
