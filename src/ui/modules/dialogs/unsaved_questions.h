#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The questions asked before unsaved scripts are closed, as themed message boxes. Closing a box
// in any other way than by its buttons counts as cancelling.
namespace unsaved_questions {

enum class Answer
{
    Save,
    Discard,
    Cancel
};

// One tab: "当前脚本尚未保存" with "保存", "不保存" and "取消".
Answer ask_close_tab(QWidget *parent);
// A whole editor group: Yes or No, No the default; true only for Yes.
bool ask_close_group(QWidget *parent);
// The window: the unsaved files by name, "保存" (the default), "不保存" and "取消".
Answer ask_exit(QWidget *parent, const QStringList &names);

} // namespace unsaved_questions
