#pragma once

#include <QString>

class QMessageBox;

// Style sheets built from the current theme each time they are asked for (never cached), so a
// widget that rebuilds its sheet in its theme hook follows every switch.

// Base rules, then the secondary-button, input, scroll-bar, menu and splitter rules.
QString get_global_style();
// "primary", "text", or anything else for the secondary look.
QString get_button_style(const QString &variant = QStringLiteral("secondary"));
QString get_input_style();
QString get_scrollbar_style();
QString get_menu_style();
QString get_splitter_style();
QString get_messagebox_style();
// Sets the message-box rules as the box's style sheet, shows its texts as plain text and draws
// its icon in the theme's colours; a null box is ignored.
void apply_messagebox_style(QMessageBox *box);
