#pragma once

#include <QString>

// Text from outside (a device's name, id or version) made safe to show in one line: control,
// format and separator characters are written as escapes (\n, \t, \x07, \u{202E}), and what
// would be longer than max_chars UTF-16 units (escapes counted as written) is cut there with
// "…", never inside a character.
QString display_text(const QString &text, int max_chars = 64);
