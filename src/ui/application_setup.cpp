#include "ui/application_setup.h"

#include "ui/skin/app_style.h"

#include <QApplication>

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

void configure(QApplication &app)
{
    Q_UNUSED(app);
    QApplication::setApplicationName(QStringLiteral("QRVColorPicker"));
    QApplication::setOrganizationName(QStringLiteral("Quorvia"));
    // Wayland compositors and X11 task bars match the window to the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.quorvia.qrvcolorpicker"));
    QApplication::setStyle(new AppStyle);
}

} // namespace application_setup
