#include "ui/main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QRVColorPicker"));
    QApplication::setOrganizationName(QStringLiteral("Quorvia"));
    MainWindow window;
    window.show();
    return app.exec();
}
