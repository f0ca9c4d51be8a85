/*
 * One editor group: a ClosableTabWidget of LuaEditorWidget pages plus a corner button that opens a
 * menu. Pages enter through add_editor, which wires their modification, path and focus signals to
 * the group and reports current_changed; open_file reuses a tab whose page already shows the same
 * cleaned path. Each close, whether from a tab's button, close-others, close-all or the owner,
 * goes through close_tab, which asks about unsaved text before the page is removed and discarded;
 * the last close emits became_empty. The group's minimum width follows the code font and the
 * current page's margins.
 */
#include "ui/modules/widgets/editor_group.h"

#include "core/platform/platform.h"
#include "ui/modules/dialogs/unsaved_questions.h"
#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/modules/lua_editor/lua_editor_widget.h"
#include "ui/modules/widgets/closable_tab_widget.h"
#include "ui/modules/widgets/page_saving.h"
#include "ui/skin/skin_manager.h"
#include "ui/skin/styles.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString UNTITLED = QStringLiteral("未命名");

QString title_for(const QString &path)
{
    // An empty path belongs to a page never saved, which takes the untitled title.
    return path.isEmpty() ? UNTITLED : QFileInfo(path).fileName();
}

// A menu entry with its key shown beside it; the key itself stays with the window's shortcut.
QString with_key(const QString &text, const QKeySequence &key)
{
    // The tab character separates the label from the key text, which the menu shows in its own
    // column.
    return text + QLatin1Char('\t') + key.toString(QKeySequence::NativeText);
}

} // namespace

EditorGroup::EditorGroup(QWidget *parent) : FilledWidget(QStringLiteral("bg_primary"), parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabs = new ClosableTabWidget(this);
    layout->addWidget(m_tabs);

    // Created without a parent: setCornerWidget gives it to the tab widget.
    m_more = new QToolButton;
    m_more->setText(QStringLiteral("⋯"));
    m_more->setFixedSize(24, 24);
    m_more->setCursor(Qt::PointingHandCursor);
    m_more->setFocusPolicy(Qt::NoFocus);
    m_tabs->setCornerWidget(m_more);
    connect(m_more, &QToolButton::clicked, this, &EditorGroup::show_more_menu);

    // Every close request from the strip goes through close_tab, so each unsaved page gets its
    // question.
    connect(m_tabs, &ClosableTabWidget::tabCloseRequested, this, &EditorGroup::close_tab);
    connect(m_tabs, &ClosableTabWidget::revealInFinderRequested, this,
            &EditorGroup::reveal_in_file_manager);
    connect(m_tabs, &ClosableTabWidget::currentChanged, this,
            [this] { Q_EMIT current_changed(this); });
    on_theme_changed();
}

int EditorGroup::add_editor(LuaEditorWidget *page, const QString &title)
{
    // The lambdas capture the page and look up its tab by pointer at each signal, so they stay
    // correct after tabs move; with this as context they stop when the group is destroyed.
    connect(page, &LuaEditorWidget::modification_changed, this,
            [this, page](bool modified) { page_modified(page, modified); });
    connect(page, &LuaEditorWidget::file_path_changed, this,
            [this, page](const QString &path) { page_path_changed(page, path); });
    connect(page, &LuaEditorWidget::editor_focused, this, [this] { Q_EMIT focused(this); });
    const int index = m_tabs->addTab(page, title);
    m_tabs->setCurrentIndex(index);
    // The minimum width depends on the current page's margins, which a new current page can
    // change.
    updateGeometry();
    Q_EMIT current_changed(this);
    return index;
}

LuaEditorWidget *EditorGroup::new_editor()
{
    auto *page = new LuaEditorWidget;
    add_editor(page, UNTITLED);
    return page;
}

bool EditorGroup::open_file(const QString &path, QString *error)
{
    // Paths are compared cleaned, so "a/./b.lua" finds the tab showing "a/b.lua"; an untitled
    // page's empty path never matches.
    const QString wanted = QDir::cleanPath(path);
    for (int i = 0; i < count(); ++i) {
        const QString open = editor(i)->file_path();
        if (!open.isEmpty() && QDir::cleanPath(open) == wanted) {
            m_tabs->setCurrentIndex(i);
            Q_EMIT current_changed(this);
            return true;
        }
    }
    auto *page = new LuaEditorWidget;
    if (!page->load_file(path)) {
        // The error text is read from the page's editor before the page is deleted; no tab was
        // added.
        if (error)
            *error = page->editor()->last_error();
        delete page;
        return false;
    }
    add_editor(page, title_for(path));
    Q_EMIT file_opened(path);
    return true;
}

bool EditorGroup::open_shared(LuaEditorWidget *source)
{
    if (!source)
        return false;
    auto *page = new LuaEditorWidget;
    page->share_document_from(source);
    // The view shows the document's unsaved state from the start, as its source does.
    add_editor(page, title_for(source->file_path()) +
                         (page->is_modified() ? QStringLiteral("*") : QString()));
    return true;
}

bool EditorGroup::close_current_tab()
{
    return close_tab(m_tabs->currentIndex());
}

bool EditorGroup::close_tab(int index)
{
    LuaEditorWidget *page = editor(index);
    if (!page)
        return false;
    if (needs_save_question(page) && !settle_unsaved(page))
        return false;
    // The question ran an event loop: the tab may have moved.
    const int now = m_tabs->indexOf(page);
    if (now < 0)
        return false;
    // removeTab does not destroy the page; it is handed to discard afterwards.
    m_tabs->removeTab(now);
    page->discard();
    // became_empty lets the owner react to a group with no tabs left.
    if (m_tabs->count() == 0)
        Q_EMIT became_empty(this);
    return true;
}

bool EditorGroup::needs_save_question(const LuaEditorWidget *page) const
{
    // A split view's text lives on in the page it shares with, as long as that page is open.
    return page->is_modified() && !(page->is_shared_document() && page->document_shown_elsewhere());
}

// Asks about the unsaved page and saves it when told to; true when the tab may close.
bool EditorGroup::settle_unsaved(LuaEditorWidget *page)
{
    // Cancel keeps the tab, Discard closes it unsaved, Save falls through to the save below.
    switch (unsaved_questions::ask_close_tab(window())) {
    case unsaved_questions::Answer::Cancel:
        return false;
    case unsaved_questions::Answer::Discard:
        return true;
    case unsaved_questions::Answer::Save:
        break;
    }
    const page_saving::Result saved = page_saving::save(page, window(), QStringLiteral("保存文件"));
    if (saved.outcome == page_saving::Outcome::Failed)
        page_saving::show_failure(window(), saved);
    // The tab closes only after a successful save; a failure shows its message and keeps the tab,
    // as does any other outcome.
    return saved.outcome == page_saving::Outcome::Saved;
}

LuaEditorWidget *EditorGroup::current_editor() const
{
    return qobject_cast<LuaEditorWidget *>(m_tabs->currentWidget());
}

LuaEditorWidget *EditorGroup::editor(int index) const
{
    return qobject_cast<LuaEditorWidget *>(m_tabs->widget(index));
}

int EditorGroup::count() const
{
    return m_tabs->count();
}

bool EditorGroup::has_modified_pages() const
{
    for (int i = 0; i < count(); ++i) {
        // editor(i) is null for a page that is not a LuaEditorWidget, since the cast fails.
        if (editor(i) && editor(i)->is_modified())
            return true;
    }
    return false;
}

void EditorGroup::page_modified(LuaEditorWidget *page, bool modified)
{
    const int index = m_tabs->indexOf(page);
    if (index >= 0) {
        QString title = m_tabs->tabText(index);
        // The star is added or removed at most once, so repeated signals with the same state leave
        // the title alone: "main.lua" becomes "main.lua*" and back.
        if (modified && !title.endsWith(QLatin1Char('*')))
            title += QLatin1Char('*');
        else if (!modified && title.endsWith(QLatin1Char('*')))
            title.chop(1);
        m_tabs->setTabText(index, title);
    }
    Q_EMIT editor_modified(page, modified);
}

void EditorGroup::page_path_changed(LuaEditorWidget *page, const QString &path)
{
    const int index = m_tabs->indexOf(page);
    // An empty path keeps the current title.
    if (index >= 0 && !path.isEmpty())
        m_tabs->setTabText(index, QFileInfo(path).fileName());
}

void EditorGroup::reveal_in_file_manager(int index)
{
    if (const LuaEditorWidget *page = editor(index); page && !page->file_path().isEmpty())
        platform::reveal_in_file_manager(page->file_path());
}

QMenu *EditorGroup::build_more_menu()
{
    auto *menu = new QMenu(this);
    menu->setStyleSheet(get_menu_style());
    QAction *split = menu->addAction(with_key(QStringLiteral("向右拆分编辑器"),
                                              QKeySequence(Qt::CTRL | Qt::Key_Backslash)));
    // m_can_split and m_can_close are read as the menu is built, so each opening shows their
    // current values.
    split->setEnabled(m_can_split);
    connect(split, &QAction::triggered, this, [this] { Q_EMIT split_requested(this); });
    menu->addSeparator();

    LuaEditorWidget *page = current_editor();
    // Without a page the minimap entry reads as hide; the outline entry is disabled instead.
    QAction *minimap = menu->addAction(!page || page->minimap_visible()
                                           ? QStringLiteral("隐藏缩略图")
                                           : QStringLiteral("显示缩略图"));
    // The action works on whichever page is current when it is triggered, not the one the menu was
    // built for.
    connect(minimap, &QAction::triggered, this, [this] {
        if (LuaEditorWidget *current = current_editor())
            current->toggle_minimap();
    });
    QAction *outline = menu->addAction(page && page->code_tree_visible()
                                           ? QStringLiteral("隐藏代码结构")
                                           : QStringLiteral("显示代码结构"));
    outline->setEnabled(page != nullptr);
    connect(outline, &QAction::triggered, this, [this] {
        if (LuaEditorWidget *current = current_editor())
            current->toggle_code_tree();
    });
    menu->addSeparator();

    QAction *close = menu->addAction(with_key(QStringLiteral("关闭编辑器组"),
                                              QKeySequence(QStringLiteral("Ctrl+Shift+W"))));
    close->setEnabled(m_can_close);
    connect(close, &QAction::triggered, this, [this] { Q_EMIT close_group_requested(this); });
    return menu;
}

void EditorGroup::show_more_menu()
{
    QMenu *menu = build_more_menu();
    // A fresh menu is built at each click and deleted when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_more->mapToGlobal(m_more->rect().bottomLeft()));
}

QSize EditorGroup::minimumSizeHint() const
{
    // The layout's minimum holds the page's minimap, scroll bar and outline pane.
    const QSize base = FilledWidget::minimumSizeHint();
    // The text needs MIN_TEXT_COLUMNS widths of '0' in the code font, plus the width of every
    // margin of the current page's editor; this is added to the layout's own minimum width, and
    // the height is left as the layout gives it.
    int text = MIN_TEXT_COLUMNS *
               QFontMetrics(get_font(QStringLiteral("code"))).horizontalAdvance(QLatin1Char('0'));
    if (const LuaEditorWidget *page = current_editor()) {
        const LuaEditor *editor = page->editor();
        for (int margin = 0; margin < editor->margins(); ++margin)
            text += editor->marginWidth(margin);
    }
    return {base.width() + text, base.height()};
}

void EditorGroup::on_theme_changed()
{
    FilledWidget::on_theme_changed();
    // The code font may have changed, and with it the width the text needs.
    updateGeometry();
    // On the button alone: a sheet on the group would restyle every page in it.
    m_more->setStyleSheet(QStringLiteral("QToolButton { background: transparent; color: %1;"
                                         " border: none; border-radius: 3px; font-size: 14px;"
                                         " font-weight: bold; }"
                                         "QToolButton:hover { background-color: %2; }")
                              .arg(get_color(QStringLiteral("fg_primary")),
                                   get_color(QStringLiteral("bg_hover"))));
}
