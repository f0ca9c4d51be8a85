#include "first_paint.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QsciScintilla(&window));
    window.resize(1200, 800);
    FirstPaintWatcher watcher;
    window.installEventFilter(&watcher);
    window.show();
    return app.exec();
}
