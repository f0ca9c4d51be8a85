#include "core/file_routing.h"
#include "network/script_runner.h"
#include "network/network_services.h"
#include "network/singleton_server.h"
#include "ui/application_setup.h"
#include "ui/main_window.h"
#include "ui/platform/app_relocation.h"

#include <QApplication>

#include <cstdio>

namespace {
constexpr int SCRIPT_STOP_WAIT_MS = 3000;
}

int main(int argc, char *argv[])
{
    if (!check_and_move_to_applications())
        return 0;

    application_setup::prepare_process();
    // Taken before Qt reads its own options out of argv; relative paths are resolved here, where
    // they were given, not in a first instance with another working folder.
    const QStringList arguments =
        file_routing::absolute_paths(application_setup::process_arguments(argc, argv));
    QApplication app(argc, argv);
    application_setup::configure(app);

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
    // The stop the window sent as it closed gets a moment to reach the device.
    finish_script_runner(SCRIPT_STOP_WAIT_MS);
    stop_network_services();
    return code;
}
