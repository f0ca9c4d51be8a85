#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The program's help page, one self-contained HTML file: the function reference (from the
// completion data) and the script guide (docs/SCRIPTING.md), with a table of contents. No value
// and `error` set when the completion data cannot be read.
std::optional<QString> help_page(const QString &guide_markdown, const QByteArray &completions_json,
                                 const QString &version, QString *error);
