#pragma once

#include <QString>

class QWidget;

// Shows a short confirmation in the status bar of the window holding `from`, for 3000 ms.
// Nothing happens when the widget does not sit in a main window.
void show_picker_status(QWidget *from, const QString &text);
