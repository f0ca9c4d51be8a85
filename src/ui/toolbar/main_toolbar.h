#pragma once

#include "ui/base/themed_widget.h"

#include <QList>

class QButtonGroup;
class QFrame;
class QPushButton;

// The window's top bar: global commands, the three module switches and the theme toggle. It only
// emits signals; the main window acts on them.
class MainToolBar : public ThemedWidget
{
    Q_OBJECT

public:
    explicit MainToolBar(QWidget *parent = nullptr);

    void set_screenshot_enabled(bool enabled);
    // Checks the switch of the module now shown, without emitting `module_switched`; ids that
    // name no switch are ignored.
    void set_current_module(int id);
    // The status bar shows the connection; kept so callers need not know that.
    void set_connection_status(bool connected, const QString &device_name = QString());

    QPushButton *screenshot_button() const { return m_screenshot; }
    QPushButton *theme_button() const { return m_theme; }
    QPushButton *module_button(int id) const;

Q_SIGNALS:
    void settings_clicked();
    void devices_clicked();
    void screenshot_clicked();
    void theme_toggled();
    void func_reference_clicked();
    void help_clicked();
    void about_clicked();
    void module_switched(int id);

protected:
    void on_theme_changed() override;

private:
    QPushButton *make_button(const QString &text, const QString &icon_file);
    QFrame *make_separator();
    void update_theme_icon();
    void apply_style();

    QPushButton *m_screenshot = nullptr;
    QPushButton *m_theme = nullptr;
    QButtonGroup *m_modules = nullptr;
    QList<QFrame *> m_separators;
};
