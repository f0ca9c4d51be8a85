#pragma once

#include <QPalette>

// The application palette made from the theme tokens. What Qt draws by itself (input dialogs,
// the file chooser, message boxes, standard buttons) takes its colours from the palette, so
// without it those dialogs kept Fusion's light grey under the window's theme-coloured text.
QPalette theme_palette();

// Sets the palette now and again after every theme switch. Needs the application object.
void install_theme_palette();
