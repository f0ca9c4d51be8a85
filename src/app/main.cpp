#include "network/network_services.h"
#include "network/singleton_server.h"
#include "ui/application_setup.h"
#include "ui/main_window.h"
#include "ui/platform/app_relocation.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (!check_and_move_to_applications())
        return 0;

    application_setup::prepare_process();
    QApplication app(argc, argv);
    application_setup::configure(app);

    const QStringList arguments = app.arguments().mid(1);

    SingletonServer singleton;
    if (!singleton.try_acquire()) {
        std::fputs("另一个实例正在运行，正在激活...\n", stdout);
        std::fflush(stdout);
        if (!arguments.isEmpty())
            send_files_to_existing(arguments, singleton.port());
        else
            activate_existing(singleton.port());
        return 0;
    }

    // The window's frame is painted first; the picker and the Lua host follow at once.
    MainWindow window(nullptr, MainWindow::Startup::Staged);
    QObject::connect(&singleton, &SingletonServer::activate_requested, &window,
                     &MainWindow::activate_and_raise, Qt::QueuedConnection);
    QObject::connect(&singleton, &SingletonServer::open_files_requested, &window,
                     &MainWindow::open_handed_over_files, Qt::QueuedConnection);
    window.show();
    window.open_command_line_files(arguments);

    const int code = app.exec();
    singleton.stop();
    stop_network_services();
    return code;
}
