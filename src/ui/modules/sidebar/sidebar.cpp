/*
 * Builds the activity bar beside a stack that holds the explorer and search panels, and turns the
 * bar's checkable buttons into showing or folding that stack. Every show or hide goes through a
 * button's checked state: its toggled signal reaches on_explorer_toggled or on_search_toggled,
 * then show_panel or hide_panel, which emit panel_toggled with the new width. Both panels are
 * created together by ensure_panels on first need, so each method that touches them calls it
 * first.
 */
#include "ui/modules/sidebar/sidebar.h"

#include "ui/modules/sidebar/activity_bar.h"
#include "ui/modules/sidebar/file_explorer.h"
#include "ui/modules/sidebar/search_panel.h"
#include "ui/skin/skin_manager.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

Sidebar::Sidebar(QWidget *parent) : ThemedWidget(parent)
{
    setObjectName(QStringLiteral("Sidebar"));
    // Fixed horizontally: the width changes only when the stack is shown or hidden, as
    // current_width reports.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new ActivityBar(this);
    layout->addWidget(m_bar);
    m_stack = new QStackedWidget(this);
    m_stack->setFixedWidth(get_size(QStringLiteral("sidebar_explorer_width")));
    m_stack->hide();
    layout->addWidget(m_stack);

    connect(m_bar, &ActivityBar::explorer_toggled, this, &Sidebar::on_explorer_toggled);
    connect(m_bar, &ActivityBar::search_toggled, this, &Sidebar::on_search_toggled);
    connect(m_bar, &ActivityBar::settings_clicked, this, &Sidebar::settings_clicked);
}

void Sidebar::ensure_panels()
{
    // Both panels are created together, so this one pointer tells whether both exist.
    if (m_explorer)
        return;
    m_explorer = new FileExplorer(m_stack);
    m_search = new SearchPanel(m_stack);
    // On the empty stack these inserts land at 0 and 1, the positions PANEL_EXPLORER and
    // PANEL_SEARCH stand for in setCurrentIndex.
    m_stack->insertWidget(PANEL_EXPLORER, m_explorer);
    m_stack->insertWidget(PANEL_SEARCH, m_search);
    connect(m_explorer, &FileExplorer::file_selected, this, &Sidebar::file_selected);
    connect(m_explorer, &FileExplorer::open_folder_clicked, this, &Sidebar::open_folder_clicked);
    connect(m_explorer, &FileExplorer::find_in_folder_requested, this,
            &Sidebar::find_in_folder_requested);
    connect(m_search, &SearchPanel::file_selected, this, &Sidebar::search_result_selected);
    connect(m_search, &SearchPanel::file_preview, this, &Sidebar::file_preview);
    connect(m_search, &SearchPanel::close_requested, this,
            [this] { m_bar->search_button()->setChecked(false); });
}

FileExplorer *Sidebar::explorer()
{
    ensure_panels();
    return m_explorer;
}

SearchPanel *Sidebar::search_panel()
{
    ensure_panels();
    return m_search;
}

int Sidebar::current_width() const
{
    return get_size(QStringLiteral("activity_bar_width")) +
           (m_panel_visible ? get_size(QStringLiteral("sidebar_explorer_width")) : 0);
}

void Sidebar::add_workspace(const QString &path)
{
    ensure_panels();
    m_explorer->add_workspace(path);
    m_search->set_folders(m_explorer->project_paths());
    if (!m_panel_visible)
        m_bar->explorer_button()->setChecked(true);
}

void Sidebar::toggle_explorer()
{
    QPushButton *button = m_bar->explorer_button();
    // The button is checked unless its own panel is already showing; the toggled handler does the
    // rest.
    button->setChecked(!(m_panel_visible && m_current == PANEL_EXPLORER));
}

void Sidebar::toggle_search()
{
    QPushButton *button = m_bar->search_button();
    button->setChecked(!(m_panel_visible && m_current == PANEL_SEARCH));
}

void Sidebar::show_search()
{
    QPushButton *button = m_bar->search_button();
    // An already checked button emits no toggled signal when set checked again, so the field gets
    // focus here directly.
    if (button->isChecked()) {
        search_panel()->focus_search();
        return;
    }
    // on_search_toggled reads the flag synchronously inside setChecked, so the folders the caller
    // set beforehand are kept; it is cleared straight afterwards.
    m_keep_search_folders = true;
    button->setChecked(true);
    m_keep_search_folders = false;
}

void Sidebar::reveal_search()
{
    show();
    // With the search already showing, checking its button again would change nothing, so focus is
    // given directly.
    if (m_panel_visible && m_current == PANEL_SEARCH)
        search_panel()->focus_search();
    else
        m_bar->search_button()->setChecked(true);
}

void Sidebar::reveal_explorer()
{
    show();
    if (!(m_panel_visible && m_current == PANEL_EXPLORER))
        m_bar->explorer_button()->setChecked(true);
    explorer()->tree()->setFocus(Qt::ShortcutFocusReason);
}

void Sidebar::on_explorer_toggled(bool pressed)
{
    if (pressed)
        show_panel(PANEL_EXPLORER);
    else
        hide_panel();
}

void Sidebar::on_search_toggled(bool pressed)
{
    if (!pressed) {
        hide_panel();
        return;
    }
    ensure_panels();
    // Otherwise the search is reset to every project the explorer holds.
    if (!m_keep_search_folders)
        m_search->set_folders(m_explorer->project_paths());
    show_panel(PANEL_SEARCH);
    m_search->focus_search();
}

void Sidebar::show_panel(int index)
{
    ensure_panels();
    m_stack->setCurrentIndex(index);
    m_stack->show();
    m_current = index;
    m_panel_visible = true;
    // m_panel_visible is set first, so the width sent includes the panel.
    Q_EMIT panel_toggled(true, current_width());
}

void Sidebar::hide_panel()
{
    m_stack->hide();
    m_panel_visible = false;
    Q_EMIT panel_toggled(false, current_width());
}
