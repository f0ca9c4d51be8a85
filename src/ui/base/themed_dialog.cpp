/*
 * Gives a dialog the theme's background and text colours through its own style sheet, re-applies
 * them on each theme change, then calls on_theme_changed for subclasses. The constructor registers
 * the callback with the skin manager, and the destructor removes it before the captured this goes
 * away.
 */
#include "ui/base/themed_dialog.h"

#include "ui/skin/skin_manager.h"

ThemedDialog::ThemedDialog(QWidget *parent) : QDialog(parent)
{
    setStyleSheet(base_style_sheet());
    skin_manager().add_listener(this, [this] { apply_theme(); });
}

ThemedDialog::~ThemedDialog()
{
    skin_manager().remove_listener(this);
}

QString ThemedDialog::get_color(const QString &key) const
{
    return skin_manager().get_color(key);
}

QFont ThemedDialog::get_font(const QString &name) const
{
    return skin_manager().get_font(name);
}

int ThemedDialog::get_spacing(const QString &name) const
{
    return skin_manager().get_spacing(name);
}

bool ThemedDialog::is_dark_mode() const
{
    return skin_manager().is_dark();
}

QString ThemedDialog::base_style_sheet()
{
    return QStringLiteral("QDialog { background-color: %1; color: %2; }")
        .arg(::get_color(QStringLiteral("bg_secondary")),
             ::get_color(QStringLiteral("fg_primary")));
}

void ThemedDialog::apply_theme()
{
    setStyleSheet(base_style_sheet());
    on_theme_changed();
}

void ThemedDialog::on_theme_changed() {}
