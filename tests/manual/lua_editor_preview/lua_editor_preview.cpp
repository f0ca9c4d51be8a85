#include "ui/application_setup.h"
#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/skin/code_themes.h"
#include "ui/skin/fonts.h"
#include "ui/skin/skin_manager.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char **argv)
{
    application_setup::prepare_process();
    QApplication app(argc, argv);
    application_setup::configure(app);
    init_fonts();

    QCommandLineParser parser;
    parser.addOption(
        {QStringLiteral("skin"), QStringLiteral("dark or light"), QStringLiteral("name")});
    parser.addOption(
        {QStringLiteral("theme"), QStringLiteral("editor colour theme"), QStringLiteral("name")});
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("a Lua file to open"));
    parser.process(app);
    if (parser.isSet(QStringLiteral("skin")))
        skin_manager().set_theme(parser.value(QStringLiteral("skin")));
    if (parser.isSet(QStringLiteral("theme")))
        code_theme_manager().set_theme(parser.value(QStringLiteral("theme")));

    LuaEditor editor;
    if (!parser.positionalArguments().isEmpty())
        editor.load_file(parser.positionalArguments().first());
    editor.resize(1000, 700);
    editor.setWindowTitle(QStringLiteral("LuaEditor"));
    editor.show();
    return app.exec();
}
