#pragma once

#include "markdown_html.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

// The function reference of the help page, written from the editor's completion data
// (data/editor/completions.json): the device API, Lua's own functions and libraries, and the
// editor's templates, each a table of name, arguments, results and description.
namespace api_reference {

// No value and `error` set when the data is not a JSON object; malformed entries are skipped.
std::optional<markdown_html::Fragment> to_html(const QByteArray &json, QSet<QString> *taken_ids,
                                               QString *error);

} // namespace api_reference
