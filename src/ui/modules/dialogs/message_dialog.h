#pragma once

#include "ui/base/themed_dialog.h"

class QLabel;
class QPushButton;

// The box behind show_info/show_warning/show_error: an icon, the message and "确定".
class MessageDialog : public ThemedDialog
{
    Q_OBJECT

public:
    MessageDialog(QWidget *parent, const QString &title, const QString &icon,
                  const QString &message);

    QString message() const;

protected:
    void on_theme_changed() override;

private:
    QLabel *m_icon = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_ok = nullptr;
};

// The about box: name and version, the description and "确定".
class AboutDialog : public ThemedDialog
{
    Q_OBJECT

public:
    AboutDialog(QWidget *parent, const QString &app_name, const QString &version,
                const QString &description);

protected:
    void on_theme_changed() override;

private:
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
    QPushButton *m_ok = nullptr;
};

// The primary "确定" button style shared by both boxes.
QString message_ok_button_style();
