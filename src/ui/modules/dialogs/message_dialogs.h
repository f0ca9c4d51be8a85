#pragma once

#include <QString>

class QWidget;

// Small themed message boxes and the about box, all modal.
void show_info(QWidget *parent, const QString &title, const QString &message);
void show_warning(QWidget *parent, const QString &title, const QString &message);
void show_error(QWidget *parent, const QString &title, const QString &message);
void show_about(QWidget *parent, const QString &app_name, const QString &version,
                const QString &description);
