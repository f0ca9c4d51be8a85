// Starts the program the way main() does, up to the main window's first paint.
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

    MainWindow window;
    FirstPaintWatcher watcher;
    window.installEventFilter(&watcher);
    window.show();
    const int code = app.exec();
    singleton.stop();
    return code;
}
