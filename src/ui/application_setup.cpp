#include "ui/application_setup.h"

#include "ui/skin/app_palette.h"
#include "ui/skin/app_style.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace application_setup {

void prepare_process()
{
    // TLS clients use the platform's own trust store on desktop Linux, so no CA list is pointed at.
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

QStringList process_arguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

bool install_translations(QApplication &app)
{
    // The interface is Chinese whatever the system's language, and so must be what Qt writes
    // itself: standard buttons, the file chooser, the edit menus of text fields.
    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}

void configure(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("QRVColorPicker"));
    QApplication::setOrganizationName(QStringLiteral("Quorvia"));
    // Wayland compositors and X11 task bars match the window to the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("qrvcolorpicker"));
    QApplication::setStyle(new AppStyle);
    install_translations(app);
    install_theme_palette();
}

} // namespace application_setup
