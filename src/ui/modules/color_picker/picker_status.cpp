/*
 * Finds the main window that holds a widget and posts a text there for 3000 ms. It uses a
 * MainStatusBar when one exists and otherwise any QStatusBar child.
 */
#include "ui/modules/color_picker/picker_status.h"

#include "ui/statusbar/main_status_bar.h"

#include <QMainWindow>
#include <QStatusBar>
#include <QWidget>

void show_picker_status(QWidget *from, const QString &text)
{
    if (!from)
        return;
    auto *window = qobject_cast<QMainWindow *>(from->window());
    if (!window)
        return;
    // findChild searches recursively, so the first matching bar anywhere in the window is used.
    if (auto *bar = window->findChild<MainStatusBar *>())
        bar->show_message(text, 3000);
    else if (auto *plain = window->findChild<QStatusBar *>())
        plain->showMessage(text, 3000);
}
