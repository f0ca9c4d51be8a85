/*
 * Opens a manual preview window with an outline tree, a Lua editor and a minimap side by side
 * under a row of buttons, all tied to the one editor. The outline and the minimap move the editor
 * through their signals. FindCommands reaches the editor through a getter callback. Each button's
 * action is also bound as a global shortcut when it has an id. Process preparation runs before
 * QApplication exists, and fonts and command-line themes are applied before any widget is built.
 */
#include "core/shortcut_registry.h"
#include "manual/common/preview_options.h"
#include "ui/application_setup.h"
#include "ui/modules/lua_editor/code_tree_widget.h"
#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/modules/lua_editor/minimap.h"
#include "ui/skin/fonts.h"
#include "ui/window/find_commands.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char **argv)
{
    application_setup::prepare_process();
    QApplication app(argc, argv);
    application_setup::configure(app);
    init_fonts();

    const QString file = apply_preview_options(app);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Outline, minimap, find"));
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    column->addLayout(buttons);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    column->addLayout(row, 1);

    auto *outline = new CodeTreeWidget;
    outline->setFixedWidth(220);
    auto *editor = new LuaEditor;
    auto *minimap = new MiniMap;
    row->addWidget(outline);
    row->addWidget(editor, 1);
    row->addWidget(minimap);
    if (!file.isEmpty())
        editor->load_file(file);
    outline->set_editor(editor);
    // Symbols are built once here from the editor's current text, so this must follow the load
    // above.
    outline->update_symbols(editor->text());
    minimap->set_editor(editor);
    QObject::connect(outline, &CodeTreeWidget::goto_line, editor, [editor](int line) {
        editor->setCursorPosition(line - 1, 0);
        editor->setFocus();
    });
    QObject::connect(minimap, &MiniMap::scroll_requested, editor,
                     [editor](int line) { editor->setFirstVisibleLine(line); });

    // The getter always hands FindCommands this one editor; the window is passed as its parent.
    auto *commands = new FindCommands(&window, [editor] { return editor; });
    // Builds a button for run and, when id is non-empty, binds the same run to the window as a
    // global shortcut. The theme toggle passes an empty id, so it gets a button only.
    auto add = [&](const QString &text, const QString &id, std::function<void()> run) {
        auto *button = new QPushButton(text);
        QObject::connect(button, &QPushButton::clicked, run);
        buttons->addWidget(button);
        if (!id.isEmpty())
            bind_shortcut_global(&window, id, run);
    };
    add(QStringLiteral("查找"), QStringLiteral("edit.find"), [commands] { commands->show_find(); });
    add(QStringLiteral("替换"), QStringLiteral("edit.replace"),
        [commands] { commands->show_replace(); });
    add(QStringLiteral("跳转到行"), QStringLiteral("edit.goto_line"),
        [commands] { commands->goto_line(); });
    add(QStringLiteral("切换主题"), QString(), [] {
        // Flips between the two skins by asking which one is current.
        skin_manager().set_theme(skin_manager().is_dark() ? QStringLiteral("light")
                                                          : QStringLiteral("dark"));
    });
    buttons->addStretch();

    window.resize(1200, 760);
    window.show();
    return app.exec();
}
