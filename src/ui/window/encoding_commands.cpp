/*
 * Keeps a status-bar label naming the current page's text format, and lets a click on it save the
 * page in another encoding. The constructor wires the split container's page-change and modified
 * signals to show_current. It also installs a click filter whose callback builds a fresh menu on
 * each click. Each menu action carries a complete TextFormat and hands it to save_in, which saves
 * through the left panel and then rewrites the label. With a null label nothing is displayed and
 * no menu opens, but the panel's signals stay connected.
 */
#include "ui/window/encoding_commands.h"

#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/modules/lua_editor/lua_editor_widget.h"
#include "ui/modules/panels/left_panel.h"
#include "ui/modules/widgets/split_editor_container.h"
#include "ui/skin/styles.h"

#include <QActionGroup>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include <functional>

using text_file::Encoding;
using text_file::TextFormat;

namespace {

// Clicks on the label open the menu.
class ClickFilter : public QObject
{
public:
    ClickFilter(QObject *parent, std::function<void()> clicked)
        : QObject(parent), m_clicked(std::move(clicked))
    {
    }

protected:
    // Acts only on a left-button release and swallows it, so the label itself sees no click; every
    // other event, including presses and right clicks, passes on unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_clicked();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_clicked;
};

} // namespace

EncodingCommands::EncodingCommands(QObject *parent, LeftPanel *panel, QLabel *label)
    : QObject(parent), m_panel(panel), m_label(label)
{
    SplitEditorContainer *editors = panel->editor_container();
    connect(editors, &SplitEditorContainer::current_editor_changed, this,
            &EncodingCommands::show_current);
    // A save (the modified state clearing) may have changed how the page is written.
    connect(editors, &SplitEditorContainer::editor_modified, this,
            &EncodingCommands::show_current);
    if (label) {
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(new ClickFilter(this, [this] {
            // Both checks run at click time: the label may have been destroyed since construction,
            // and with no current page there is nothing to save.
            if (!m_label || !m_panel->current_editor())
                return;
            QMenu *menu = build_menu();
            menu->setAttribute(Qt::WA_DeleteOnClose);
            // The menu opens upward from the label's top-left corner: with the label at global y
            // 900 and a menu 90 pixels tall, the menu's top lands at y 810. WA_DeleteOnClose frees
            // it once it closes, so each click builds a new one.
            menu->popup(m_label->mapToGlobal(QPoint(0, 0)) - QPoint(0, menu->sizeHint().height()));
        }));
    }
    show_current();
}

void EncodingCommands::show_current()
{
    if (!m_label)
        return;
    const LuaEditorWidget *page = m_panel->current_editor();
    const TextFormat format = page ? page->editor()->text_format() : TextFormat();
    m_label->setText(text_file::encoding_name(format));
    // With no page the tooltip is emptied; with one it names the line ending, which every choice
    // in the menu keeps.
    m_label->setToolTip(page ? QStringLiteral("换行符: %1\n点击以其他编码保存")
                                   .arg(text_file::line_ending_name(format.line_ending))
                             : QString());
}

QMenu *EncodingCommands::build_menu()
{
    auto *menu = new QMenu(m_label ? m_label->window() : nullptr);
    menu->setStyleSheet(get_menu_style());
    const LuaEditorWidget *page = m_panel->current_editor();
    const TextFormat now = page ? page->editor()->text_format() : TextFormat();
    auto *group = new QActionGroup(menu);
    const auto add = [&](const QString &text, Encoding encoding, bool bom) {
        QAction *action = menu->addAction(text);
        action->setCheckable(true);
        // Only the entry whose encoding and BOM both match is checked; a format that is none of
        // these three leaves every entry unchecked.
        action->setChecked(now.encoding == encoding && now.bom == bom);
        action->setEnabled(page != nullptr);
        group->addAction(action);
        // Each action's format is the current one with only encoding and BOM replaced, so the line
        // ending survives the save; it is copied into the lambda when the menu is built, not read
        // when the action fires.
        TextFormat format = now;
        format.encoding = encoding;
        format.bom = bom;
        connect(action, &QAction::triggered, this, [this, format] { save_in(format); });
    };
    add(QStringLiteral("以 UTF-8 编码保存"), Encoding::Utf8, false);
    add(QStringLiteral("以 UTF-8 BOM 编码保存"), Encoding::Utf8, true);
    add(QStringLiteral("以 GB18030 编码保存"), Encoding::Gb18030, false);
    return menu;
}

void EncodingCommands::save_in(const TextFormat &format)
{
    m_panel->save_current_in(format);
    // Refreshes directly, so the label shows the new format even when the save raises no modified
    // signal.
    show_current();
}
