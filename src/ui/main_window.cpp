#include "ui/main_window.h"

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("QRVColorPicker v1.0.1"));
}
