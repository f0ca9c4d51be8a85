// The widget tree of the main window.
#include "ui/main_window.h"

#include "ui/modules/color_picker/color_picker_module.h"
#include "ui/modules/panels/left_panel.h"
#include "ui/modules/panels/log_panel.h"
#include "ui/modules/sidebar/sidebar.h"
#include "ui/placeholder_pane.h"
#include "ui/skin/skin_manager.h"
#include "ui/statusbar/main_status_bar.h"
#include "ui/toolbar/main_toolbar.h"
#include "ui/window/log_coordinator.h"
#include "ui/window/node_debugger_coordinator.h"

#include <QHBoxLayout>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

void MainWindow::build_widget_tree()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_toolbar = new MainToolBar(central);
    outer->addWidget(m_toolbar);

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);

    // Only the activity bar is built now; the explorer and the search are built when first used.
    m_sidebar = new Sidebar(central);
    m_sidebar->setMinimumWidth(48);
    m_sidebar->setMaximumWidth(300);
    middle->addWidget(m_sidebar);

    m_splitter = new QSplitter(Qt::Horizontal, central);
    m_splitter->setChildrenCollapsible(false);

    // The first frame shows a placeholder where the left panel goes; the panel (toolbar,
    // editors and log) arrives with the modules.
    m_left_host = new QWidget(m_splitter);
    auto *left_layout = new QVBoxLayout(m_left_host);
    left_layout->setContentsMargins(0, 0, 0, 0);
    left_layout->setSpacing(0);
    m_left_placeholder = new PlaceholderPane(QStringLiteral("LeftPanel"), m_left_host);
    left_layout->addWidget(m_left_placeholder, 1);
    m_left_host->setMinimumWidth(300);
    m_splitter->addWidget(m_left_host);

    // The pages arrive with the modules (`build_modules`).
    m_module_stack = new QStackedWidget(m_splitter);
    m_module_stack->setMinimumWidth(400);
    m_splitter->addWidget(m_module_stack);
    m_splitter->setSizes({500, 700});

    middle->addWidget(m_splitter, 1);
    outer->addLayout(middle, 1);

    setCentralWidget(central);
    m_status_bar = new MainStatusBar(this);
    setStatusBar(m_status_bar);
}

void MainWindow::build_modules()
{
    // The editor groups start without a page, so no editor is built here.
    m_editor_panel = new LeftPanel(m_left_host);
    delete m_left_placeholder;
    m_left_placeholder = nullptr;
    m_left_host->layout()->addWidget(m_editor_panel);
    m_log_panel = new LogPanel;
    m_editor_panel->set_log_panel(m_log_panel);
    m_logs->set_panel(m_log_panel);

    m_color_picker = new ColorPickerModule(m_module_stack);
    m_module_stack->addWidget(m_color_picker);
    // The node debugger is made the first time its page is shown.
    m_node_debugger = new NodeDebuggerCoordinator(this, m_editor_panel);
    m_module_stack->addWidget(m_node_debugger->make_page(m_module_stack));
    m_module_stack->addWidget(new PlaceholderPane(QString(), m_module_stack));
    // An explicit minimum overrides the pages' own, and the picker needs more than 400 for its
    // two columns; below that the splitter would clip the picker's right-hand column.
    m_module_stack->setMinimumWidth(std::max(400, m_color_picker->minimumSizeHint().width()));
}
