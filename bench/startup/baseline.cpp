#include "first_paint.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

// The least any window of this kind draws in its first frame: an editor, the program's four
// Chinese menu titles and one Chinese status-bar label, so the CJK font fallback that every
// window with Chinese text pays is paid here too.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QsciScintilla(&window));
    for (const char *title : {"文件", "编辑", "视图", "帮助"})
        window.menuBar()->addMenu(QString::fromUtf8(title));
    window.statusBar()->addWidget(new QLabel(QStringLiteral("● 未连接"), &window));
    window.resize(1200, 800);
    FirstPaintWatcher watcher;
    window.installEventFilter(&watcher);
    window.show();
    return app.exec();
}
