#pragma once

#include "core/editor/text_file.h"
#include "ui/modules/widgets/script_file_dialogs.h"

#include <QString>

#include <optional>

class LuaEditorWidget;
class QWidget;

// Saving an editor page the way every save command does: to its own path, or to one asked for
// when it has none (or when asked to ask, for "save as").
namespace page_saving {

enum class Outcome
{
    Saved,
    Cancelled, // the save dialog was cancelled; nothing was written
    Failed,    // writing failed; the page keeps its text, path and modified state
};

struct Result
{
    Outcome outcome = Outcome::Cancelled;
    QString path;  // where it was (or would have been) written
    QString error; // why it failed
};

// With a format, the page is written in it and keeps it (a conversion of its encoding).
Result save(LuaEditorWidget *page, QWidget *parent, const QString &dialog_title,
            const QString &filter = script_file_dialogs::LUA_FILTER, bool always_ask = false,
            const std::optional<text_file::TextFormat> &format = std::nullopt);

// "保存失败: {path} ({why})", the line a failed save leaves in the log.
QString failure_text(const Result &result);
// The box a failed save shows when it was meant to let something close.
void show_failure(QWidget *parent, const Result &result);

} // namespace page_saving
