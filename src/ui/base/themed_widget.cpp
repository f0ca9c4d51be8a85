/*
 * Gives a plain QWidget the same theme link as the themed frame: queries go straight to the skin
 * manager, and a listener registered under this pointer lasts until destruction.
 */
#include "ui/base/themed_widget.h"

#include "ui/skin/skin_manager.h"

ThemedWidget::ThemedWidget(QWidget *parent) : QWidget(parent)
{
    // The call is virtual at the time of each switch, so later switches reach a subclass override.
    skin_manager().add_listener(this, [this] { on_theme_changed(); });
}

ThemedWidget::~ThemedWidget()
{
    skin_manager().remove_listener(this);
}

QString ThemedWidget::get_color(const QString &key) const
{
    return skin_manager().get_color(key);
}

QFont ThemedWidget::get_font(const QString &name) const
{
    return skin_manager().get_font(name);
}

int ThemedWidget::get_spacing(const QString &name) const
{
    return skin_manager().get_spacing(name);
}

bool ThemedWidget::is_dark_mode() const
{
    return skin_manager().is_dark();
}

void ThemedWidget::on_theme_changed() {}
