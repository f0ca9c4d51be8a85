/*
 * The script toolbar is placed above a vertical splitter that holds the editor container and, once
 * handed over, a log panel. The toolbar's signals either call this panel's file operations or are
 * re-emitted as requests that carry the current page's text. Every save goes through the private
 * save, which logs and displays failures and refreshes the toolbar.
 */
#include "ui/modules/panels/left_panel.h"

#include "core/app_log.h"
#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/modules/lua_editor/lua_editor_widget.h"
#include "ui/modules/panels/script_toolbar.h"
#include "ui/modules/widgets/split_editor_container.h"

#include <QSplitter>
#include <QVBoxLayout>

LeftPanel::LeftPanel(QWidget *parent) : FilledWidget(QStringLiteral("bg_primary"), parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolbar = new ScriptToolBar(this);
    layout->addWidget(m_toolbar);
    m_splitter = new QSplitter(Qt::Vertical, this);
    // With collapsing off, neither the editors nor the log can be dragged down to nothing.
    m_splitter->setChildrenCollapsible(false);
    m_editors = new SplitEditorContainer(m_splitter);
    m_splitter->addWidget(m_editors);
    layout->addWidget(m_splitter, 1);
    m_toolbar->set_editors_tab(m_editors);

    // The toolbar state follows both page switches and edits.
    connect(m_editors, &SplitEditorContainer::current_editor_changed, this,
            &LeftPanel::update_toolbar_state);
    connect(m_editors, &SplitEditorContainer::editor_modified, this,
            &LeftPanel::update_toolbar_state);
    connect(m_editors, &SplitEditorContainer::file_opened, this, &LeftPanel::file_opened);

    connect(m_toolbar, &ScriptToolBar::new_clicked, this, &LeftPanel::new_file);
    connect(m_toolbar, &ScriptToolBar::open_clicked, this, &LeftPanel::open_file_dialog);
    connect(m_toolbar, &ScriptToolBar::save_clicked, this, &LeftPanel::save_current);
    connect(m_toolbar, &ScriptToolBar::stop_clicked, this, &LeftPanel::stop_requested);
    // Run, syntax check and encrypt do nothing when no page is open.
    connect(m_toolbar, &ScriptToolBar::run_clicked, this, [this] {
        if (const LuaEditorWidget *page = current_editor())
            Q_EMIT run_requested(page->get_text());
    });
    connect(m_toolbar, &ScriptToolBar::syntax_check_clicked, this, [this] {
        if (const LuaEditorWidget *page = current_editor())
            Q_EMIT syntax_check_requested(page->get_text());
    });
    connect(m_toolbar, &ScriptToolBar::encrypt_clicked, this, [this] {
        if (const LuaEditorWidget *page = current_editor())
            Q_EMIT encrypt_requested(page->get_text(), page->file_path());
    });
}

void LeftPanel::set_log_panel(QWidget *panel)
{
    // Handing over the same panel again returns here; otherwise it would be deleted and then
    // reused.
    if (m_log_panel == panel)
        return;
    // The old panel is deleted. A null panel leaves no log, and the 700/300 split is set only when
    // one is added.
    delete m_log_panel;
    m_log_panel = panel;
    if (panel) {
        m_splitter->addWidget(panel);
        m_splitter->setSizes({700, 300});
    }
}

bool LeftPanel::open_file(const QString &path)
{
    QString error;
    if (!m_editors->open_file(path, &error)) {
        app_log(LogLevel::Error, QStringLiteral("无法打开脚本: %1 (%2)").arg(path, error));
        return false;
    }
    // The toolbar is refreshed only when the file opened.
    update_toolbar_state();
    return true;
}

bool LeftPanel::close_current_tab()
{
    return m_editors->close_current_tab();
}

LuaEditorWidget *LeftPanel::current_editor() const
{
    return m_editors->current_editor();
}

EditorGroup *LeftPanel::split_editor_right()
{
    return m_editors->split_right();
}

void LeftPanel::close_editor_group()
{
    m_editors->close_active_group();
}

bool LeftPanel::can_split_editor() const
{
    return m_editors->can_split();
}

bool LeftPanel::can_close_editor_group() const
{
    return m_editors->can_close_group();
}

LuaEditorWidget *LeftPanel::new_file()
{
    // The toolbar is refreshed even when no page was made.
    LuaEditorWidget *page = m_editors->new_editor();
    if (page)
        page->editor()->setFocus();
    update_toolbar_state();
    return page;
}

void LeftPanel::open_file_dialog()
{
    const QString path = script_file_dialogs::open_path(window(), QStringLiteral("打开文件"));
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty())
        open_file(path);
}

page_saving::Result LeftPanel::save_current()
{
    return save(current_editor(), QStringLiteral("保存文件"), false);
}

page_saving::Result LeftPanel::save_current_as()
{
    return save(current_editor(), QStringLiteral("另存为"), true);
}

page_saving::Result LeftPanel::save_current_in(const text_file::TextFormat &format)
{
    return save(current_editor(), QStringLiteral("保存文件"), false, format);
}

// Without a page the result is a default Result. always_ask set to true always brings up the
// dialog, and a format, when given, is passed on to page_saving::save. Failures are logged and
// displayed, and the toolbar is refreshed whatever the outcome.
page_saving::Result LeftPanel::save(LuaEditorWidget *page, const QString &title, bool always_ask,
                                    const std::optional<text_file::TextFormat> &format)
{
    if (!page)
        return {};
    const page_saving::Result result = page_saving::save(
        page, window(), title, script_file_dialogs::LUA_FILTER, always_ask, format);
    if (result.outcome == page_saving::Outcome::Failed) {
        app_log(LogLevel::Error, page_saving::failure_text(result));
        // A save the user asked for that did not happen is said where they look.
        page_saving::show_failure(window(), result);
    }
    update_toolbar_state();
    return result;
}

void LeftPanel::update_toolbar_state()
{
    m_toolbar->update_state();
}
