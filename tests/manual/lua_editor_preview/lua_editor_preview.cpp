/*
 * Shows a lone LuaEditor as a top-level window, loading the command-line file when one is given,
 * after the same process, font and theme setup as the other preview.
 */
#include "manual/common/preview_options.h"
#include "ui/application_setup.h"
#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/skin/fonts.h"

#include <QApplication>

int main(int argc, char **argv)
{
    application_setup::prepare_process();
    QApplication app(argc, argv);
    application_setup::configure(app);
    init_fonts();

    const QString file = apply_preview_options(app);

    LuaEditor editor;
    if (!file.isEmpty())
        editor.load_file(file);
    editor.resize(1000, 700);
    editor.setWindowTitle(QStringLiteral("LuaEditor"));
    editor.show();
    return app.exec();
}
