#pragma once

#include "ui/modules/lua_editor/lua_editor.h"

#include <QString>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// A top-level window holding one editor, active and focused so keys and shortcuts reach it.
struct ShownEditor
{
    std::unique_ptr<QWidget> window;
    LuaEditor *editor;

    explicit ShownEditor(QWidget *top = nullptr) : window(top ? top : new QWidget)
    {
        auto *layout = new QVBoxLayout(window.get());
        editor = new LuaEditor(window.get());
        layout->addWidget(editor);
        window->resize(700, 400);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        editor->setFocus();
    }
};

// Editor text with its caret written into it: "|" is the caret, "«" and "»" a selection (the
// caret at "»"). Lets a test state a whole before/after picture in one string.
namespace editor_state {

inline void offset_to_line_index(const QString &text, int offset, int *line, int *index)
{
    const QString before = text.left(offset);
    *line = int(before.count(QLatin1Char('\n')));
    *index = offset - int(before.lastIndexOf(QLatin1Char('\n'))) - 1;
}

inline int line_index_to_offset(const QString &text, int line, int index)
{
    int offset = 0;
    for (int l = 0; l < line; ++l)
        offset = int(text.indexOf(QLatin1Char('\n'), offset)) + 1;
    return offset + index;
}

inline void set(LuaEditor *editor, const QString &state)
{
    QString plain = state;
    const int caret = int(plain.indexOf(QLatin1Char('|')));
    const int from = int(plain.indexOf(QChar(0x00AB)));
    plain.remove(QLatin1Char('|'));
    plain.remove(QChar(0x00AB));
    const int to = int(plain.indexOf(QChar(0x00BB)));
    plain.remove(QChar(0x00BB));
    editor->setText(plain);
    int l1, i1, l2, i2;
    if (from >= 0 && to >= 0) {
        offset_to_line_index(plain, from, &l1, &i1);
        offset_to_line_index(plain, to, &l2, &i2);
        editor->setSelection(l1, i1, l2, i2);
    } else {
        offset_to_line_index(plain, caret >= 0 ? caret : 0, &l1, &i1);
        editor->setCursorPosition(l1, i1);
    }
}

// The editor's text with its caret or selection marked as set() reads it.
inline QString get(LuaEditor *editor)
{
    QString text = editor->text();
    int l1, i1, l2, i2;
    if (editor->hasSelectedText()) {
        editor->getSelection(&l1, &i1, &l2, &i2);
        const int from = line_index_to_offset(text, l1, i1);
        const int to = line_index_to_offset(text, l2, i2);
        text.insert(to, QChar(0x00BB));
        text.insert(from, QChar(0x00AB));
    } else {
        editor->getCursorPosition(&l1, &i1);
        text.insert(line_index_to_offset(text, l1, i1), QLatin1Char('|'));
    }
    return text;
}

// Without caret marks in `expected`, only the text is compared.
inline QString comparable(LuaEditor *editor, const QString &expected)
{
    const bool marked = expected.contains(QLatin1Char('|')) || expected.contains(QChar(0x00AB));
    return marked ? get(editor) : editor->text();
}

} // namespace editor_state
