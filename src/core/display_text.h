#pragma once

#include <QString>

// Text from outside (a device's name, id or version) made safe to show in one line: control,
// format and separator characters are written as escapes (\n, \t, \x07, \u{202E}), and a text
// longer than max_chars is cut there with "…".
QString display_text(const QString &text, int max_chars = 64);
