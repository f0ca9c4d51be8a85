#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Where a Lua error message points: "…/scripts/main.lua:10: attempt to call a nil value" names
// the file main.lua (as written, path included) and line 10.
struct ScriptLocation
{
    // The file as the message writes it, and its name without folders.
    QString file;
    QString name;
    // 1-based.
    int line = 0;
    // Where "file:line" stands in the text searched.
    qsizetype start = 0;
    qsizetype length = 0;
};

// The first "<file>.lua:<line>:" in the first `max_chars` characters of the text, no value when
// there is none.
std::optional<ScriptLocation> find_script_location(QStringView text, qsizetype max_chars = 4096);
