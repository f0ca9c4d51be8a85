#pragma once

#include "core/editor/completion_item.h"

#include <QList>
#include <QString>
#include <QStringList>

// The two readers of the completion data file (data/editor/completions.json): one fills the
// call-tip word list, the other the completion items. Neither ever fails as a whole: a broken
// file or a malformed entry shrinks what is offered, and `error` names the first problem.
namespace completion_data {

// Files beyond this are refused unread; no real word list comes near it.
constexpr qint64 MAX_FILE_BYTES = qint64(8) * 1024 * 1024;
// Longest name, and longest other text field, that an entry may carry; longer entries are
// skipped so one bad entry cannot flood the popup or the call tips.
constexpr int MAX_NAME_LENGTH = 200;
constexpr int MAX_TEXT_LENGTH = 20000;

// data/editor/completions.json beside the program.
QString default_path();

// The words the call tips fall back to without a usable file.
const QStringList &fallback_words();

struct ApiWords
{
    QStringList words;
    bool found = true; // false: no file at the path
    QString error;     // empty when everything was read
};

struct Items
{
    QList<CompletionItem> items;
    bool found = true;
    QString error;
};

// Call-tip words ("string.format(fmt, ...)"). A missing file gives the fallback words; a file
// that fails in part gives what was read plus the fallback words.
ApiWords read_api_words(const QString &path);

// Completion items in file order. A missing file gives none; a file that fails in part gives
// the items of its well-formed entries.
Items read_items(const QString &path);

} // namespace completion_data
