#pragma once

#include <QString>

// The sheet rules the find and go-to-line dialogs share: labels, line edits, push buttons and
// the default button (object name "primaryButton"), from the current theme. Paddings are CSS
// ("4px 8px"); a font size of 0 leaves the fields' font alone.
QString form_dialog_style(const QString &field_padding, const QString &button_padding,
                          int field_font_px = 0);
