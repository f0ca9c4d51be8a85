/*
 * Writes one editor page to disk and packages the outcome for its callers. save picks the path,
 * writes and records Saved, Cancelled or Failed, while failure_text and show_failure turn a failed
 * Result into a log line or an error box.
 */
#include "ui/modules/widgets/page_saving.h"

#include "ui/modules/dialogs/message_dialogs.h"
#include "ui/modules/lua_editor/lua_editor_widget.h"

namespace page_saving {

Result save(LuaEditorWidget *page, QWidget *parent, const QString &dialog_title,
            const QString &filter, bool always_ask,
            const std::optional<text_file::TextFormat> &format)
{
    // A default Result is Cancelled with no path, which is also what a null page gets back.
    Result result;
    if (!page)
        return result;
    result.path = page->file_path();
    // An empty path means the page has no file yet, so it is asked for just as for save as; a
    // cancelled dialog leaves the outcome Cancelled.
    if (always_ask || result.path.isEmpty()) {
        result.path = script_file_dialogs::save_path(parent, dialog_title, filter);
        if (result.path.isEmpty())
            return result;
    }
    if (format ? page->save_file_as(result.path, *format) : page->save_file(result.path)) {
        result.outcome = Outcome::Saved;
    } else {
        result.outcome = Outcome::Failed;
        result.error = page->last_save_error();
    }
    return result;
}

QString failure_text(const Result &result)
{
    return QStringLiteral("保存失败: %1 (%2)").arg(result.path, result.error);
}

void show_failure(QWidget *parent, const Result &result)
{
    show_error(parent, QStringLiteral("保存失败"),
               QStringLiteral("无法保存文件: %1\n%2\n\n内容仍保留在编辑器中。")
                   .arg(result.path, result.error));
}

} // namespace page_saving
