// Starts the program the way main() does, up to the main window's first paint and on until the
// staged start is complete.
#include "first_paint.h"

#include "network/singleton_server.h"
#include "ui/application_setup.h"
#include "ui/main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    application_setup::prepare_process();
    QApplication app(argc, argv);
    application_setup::configure(app);

    SingletonServer singleton;
    singleton.try_acquire();

    MainWindow window(nullptr, MainWindow::Startup::Staged);
    FirstPaintWatcher watcher(true);
    QObject::connect(&window, &MainWindow::startup_completed, &app,
                     [&watcher] { watcher.mark_ready(); });
    window.installEventFilter(&watcher);
    window.show();
    const int code = app.exec();
    singleton.stop();
    return code;
}
