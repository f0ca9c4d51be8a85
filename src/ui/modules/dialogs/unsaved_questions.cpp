/*
 * Builds the three prompts shown before unsaved scripts close, each a modal QMessageBox given the
 * shared message-box style before it runs. The tab and exit prompts share one helper that adds
 * save, discard and cancel buttons and maps the clicked button back to an Answer. The group prompt
 * uses the standard Yes and No buttons and yields a bool instead.
 */
#include "ui/modules/dialogs/unsaved_questions.h"

#include "ui/skin/styles.h"

#include <QMessageBox>
#include <QPushButton>

namespace unsaved_questions {

namespace {

// Runs a box with the three answers; the save button is the default, cancel the escape.
Answer ask_three_way(QMessageBox &box)
{
    QPushButton *save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    QPushButton *discard = box.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    apply_messagebox_style(&box);
    box.exec();
    // clickedButton() is compared by pointer with the buttons added above, so any button that is
    // neither save nor discard, the escape button included, falls through to Cancel.
    if (box.clickedButton() == save)
        return Answer::Save;
    if (box.clickedButton() == discard)
        return Answer::Discard;
    return Answer::Cancel;
}

} // namespace

Answer ask_close_tab(QWidget *parent)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("确认关闭"),
                    QStringLiteral("当前脚本尚未保存"), QMessageBox::NoButton, parent);
    box.setInformativeText(QStringLiteral("是否保存更改？"));
    return ask_three_way(box);
}

bool ask_close_group(QWidget *parent)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("确认关闭"),
                    QStringLiteral("此编辑器组中有未保存的文件，是否要关闭？"),
                    QMessageBox::Yes | QMessageBox::No, parent);
    // No is the default, so pressing Enter leaves the group open.
    box.setDefaultButton(QMessageBox::No);
    apply_messagebox_style(&box);
    return box.exec() == QMessageBox::Yes;
}

Answer ask_exit(QWidget *parent, const QStringList &names)
{
    QString text = QStringLiteral("以下文件尚未保存:\n");
    // Each name goes on its own indented bullet line; an empty list leaves only the heading and
    // the question.
    for (const QString &name : names)
        text += QStringLiteral("  • %1\n").arg(name);
    text += QStringLiteral("\n是否保存后退出?");
    QMessageBox box(QMessageBox::Warning, QStringLiteral("未保存的文件"), text,
                    QMessageBox::NoButton, parent);
    return ask_three_way(box);
}

} // namespace unsaved_questions
