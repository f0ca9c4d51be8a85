#pragma once

#include "ui/base/themed_frame.h"

class QPushButton;

// The narrow, always visible strip at the window's left edge: the explorer and search buttons,
// at most one of them pressed, and the settings button at the bottom.
class ActivityBar : public ThemedFrame
{
    Q_OBJECT

public:
    explicit ActivityBar(QWidget *parent = nullptr);

    QPushButton *explorer_button() const { return m_explorer; }
    QPushButton *search_button() const { return m_search; }
    QPushButton *settings_button() const { return m_settings; }

Q_SIGNALS:
    void explorer_toggled(bool pressed);
    void search_toggled(bool pressed);
    void settings_clicked();

protected:
    void on_theme_changed() override;

private:
    // The icon from the icons folder, or the face text when its file is missing.
    QPushButton *make_button(const QString &face, const QString &tooltip, const QString &icon_file);

    QPushButton *m_explorer = nullptr;
    QPushButton *m_search = nullptr;
    QPushButton *m_settings = nullptr;
};
