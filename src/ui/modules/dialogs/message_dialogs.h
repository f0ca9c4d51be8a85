#pragma once

#include <QString>

#include <optional>

class QWidget;

// Small themed message boxes and the about box, all modal.
void show_info(QWidget *parent, const QString &title, const QString &message);
void show_warning(QWidget *parent, const QString &title, const QString &message);
void show_error(QWidget *parent, const QString &title, const QString &message);
// Asks for one line of text; nullopt when cancelled. The label is shown as plain text, since it
// may carry a file name or what a script passes.
std::optional<QString> ask_text(QWidget *parent, const QString &title, const QString &label,
                                const QString &text);
void show_about(QWidget *parent, const QString &app_name, const QString &version,
                const QString &description);
