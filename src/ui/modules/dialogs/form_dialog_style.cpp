/*
 * Builds the style sheet shared by form dialogs: the themed dialog base followed by label,
 * line-edit and button rules. Paddings come from the caller, an optional font size applies to the
 * fields, and the primaryButton rule gives one named button the accent colours.
 */
#include "ui/modules/dialogs/form_dialog_style.h"

#include "ui/base/themed_dialog.h"
#include "ui/skin/skin_manager.h"

QString form_dialog_style(const QString &field_padding, const QString &button_padding,
                          int field_font_px)
{
    // Zero or less leaves the size out, so fields keep the inherited font; 13 adds " font-size:
    // 13px;" right after the padding.
    const QString font =
        field_font_px > 0 ? QStringLiteral(" font-size: %1px;").arg(field_font_px) : QString();
    // The first arg() call fills %1 to %9 and the second fills %10; %1 (fg_primary) colours
    // labels, fields and buttons alike.
    return ThemedDialog::base_style_sheet() +
           QStringLiteral(
               "QLabel { color: %1; background: transparent; }"
               "QLineEdit { background-color: %2; color: %1; border: 1px solid %3;"
               " border-radius: 3px; padding: %4;%5 }"
               "QPushButton { background-color: %6; color: %1; border: 1px solid %3;"
               " border-radius: 3px; padding: %7; }"
               "QPushButton:hover { background-color: %8; }"
               "QPushButton#primaryButton { background-color: %9; color: %10; border: none; }")
               .arg(get_color(QStringLiteral("fg_primary")),
                    get_color(QStringLiteral("bg_primary")), get_color(QStringLiteral("border")),
                    field_padding, font, get_color(QStringLiteral("bg_tertiary")), button_padding,
                    get_color(QStringLiteral("bg_hover")),
                    get_color(QStringLiteral("btn_primary_bg")))
               .arg(get_color(QStringLiteral("btn_primary_fg")));
}
