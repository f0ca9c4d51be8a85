/*
 * Maps the skin's colour tokens onto Qt palette roles and installs the result as the application
 * palette, applying it again after each theme switch.
 */
#include "ui/skin/app_palette.h"

#include "ui/skin/skin_manager.h"

#include <QApplication>

QPalette theme_palette()
{
    // A few tokens are reused across several roles to keep related roles consistent; for example,
    // Window, AlternateBase and ToolTipBase all take bg_secondary.
    const QColor window = get_qcolor(QStringLiteral("bg_secondary"));
    const QColor base = get_qcolor(QStringLiteral("bg_primary"));
    const QColor button = get_qcolor(QStringLiteral("bg_tertiary"));
    const QColor text = get_qcolor(QStringLiteral("fg_primary"));
    const QColor disabled = get_qcolor(QStringLiteral("fg_disabled"));
    const QColor border = get_qcolor(QStringLiteral("border"));

    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, get_qcolor(QStringLiteral("fg_selected")));
    palette.setColor(QPalette::Highlight, get_qcolor(QStringLiteral("bg_selected")));
    palette.setColor(QPalette::HighlightedText, get_qcolor(QStringLiteral("fg_selected")));
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, get_qcolor(QStringLiteral("fg_placeholder")));
    palette.setColor(QPalette::Link, get_qcolor(QStringLiteral("border_focus")));
    // Fusion draws bevels and frames from these.
    palette.setColor(QPalette::Light, get_qcolor(QStringLiteral("bg_hover")));
    palette.setColor(QPalette::Midlight, button);
    palette.setColor(QPalette::Mid, border);
    // No token covers Dark, so it is derived from the border colour by darker(130), which divides
    // its brightness by 1.3.
    palette.setColor(QPalette::Dark, border.darker(130));
    palette.setColor(QPalette::Shadow, QColor(0, 0, 0));
    // Only the three text roles get a disabled colour; every other disabled role keeps what a
    // fresh QPalette holds.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

void install_theme_palette()
{
    QApplication::setPalette(theme_palette());
    // Held in a static, so repeated calls only apply the palette again and never add a second
    // connection.
    static QMetaObject::Connection follow;
    if (follow)
        return;
    // On the switch itself rather than through the skin's listeners, which also run after every
    // editor font step: a new application palette reaches every widget.
    follow = QObject::connect(&skin_manager(), &SkinManager::theme_changed, qApp,
                              [] { QApplication::setPalette(theme_palette()); });
}
