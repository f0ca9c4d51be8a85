#pragma once

#include "ui/base/themed_frame.h"

class QPushButton;

// The narrow, always visible strip at the window's left edge: the explorer and search buttons,
// at most one of them pressed, and the settings button at the bottom.
//
// The window's first frame shows the strip alone: the buttons cost that frame several
// milliseconds, so they are made right after the strip's first paint, or when first asked for.
class ActivityBar : public ThemedFrame
{
    Q_OBJECT

public:
    explicit ActivityBar(QWidget *parent = nullptr);

    QPushButton *explorer_button();
    QPushButton *search_button();
    QPushButton *settings_button();

    // "name (key)" with the key the window binds to the shortcut, as the platform writes it.
    static QString with_key(const QString &name, const QString &shortcut_id);

    // Makes the buttons with their icons (or, without the icon files, the emoji faces); does
    // nothing once done.
    void build_buttons();
    bool has_buttons() const { return m_explorer != nullptr; }

Q_SIGNALS:
    void explorer_toggled(bool pressed);
    void search_toggled(bool pressed);
    void settings_clicked();

protected:
    void on_theme_changed() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *make_button(const QString &tooltip, const QString &face, const QString &icon_file);

    QPushButton *m_explorer = nullptr;
    QPushButton *m_search = nullptr;
    QPushButton *m_settings = nullptr;
};
