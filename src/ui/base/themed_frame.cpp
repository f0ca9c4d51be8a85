/*
 * Forwards each colour, font, spacing and dark-mode query to the skin manager, and keeps a
 * listener keyed by this pointer from construction to destruction so that theme switches call
 * on_theme_changed().
 */
#include "ui/base/themed_frame.h"

#include "ui/skin/skin_manager.h"

ThemedFrame::ThemedFrame(QWidget *parent) : QFrame(parent)
{
    skin_manager().add_listener(this, [this] { on_theme_changed(); });
}

ThemedFrame::~ThemedFrame()
{
    skin_manager().remove_listener(this);
}

QString ThemedFrame::get_color(const QString &key) const
{
    return skin_manager().get_color(key);
}

QFont ThemedFrame::get_font(const QString &name) const
{
    return skin_manager().get_font(name);
}

int ThemedFrame::get_spacing(const QString &name) const
{
    return skin_manager().get_spacing(name);
}

bool ThemedFrame::is_dark_mode() const
{
    return skin_manager().is_dark();
}

void ThemedFrame::on_theme_changed() {}
