// The node debugger's widgets and style.
#include "ui/modules/node_debugger/node_debugger_module.h"

#include "core/config.h"
#include "ui/modules/node_debugger/node_canvas.h"
#include "ui/modules/node_debugger/node_search_bar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// Builds the top bar in a fixed order: refresh, expand and collapse, the status label, an
// expanding spacer, then save and open snapshot. The object names set here are the selectors that
// on_theme_changed styles by.
QToolBar *NodeDebuggerModule::build_toolbar()
{
    auto *bar = new QToolBar(this);
    // The name must match the "#NodeDebuggerToolBar" rules in on_theme_changed, or the bar, its
    // separators and its buttons lose their styling.
    bar->setObjectName(QStringLiteral("NodeDebuggerToolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(20, 20));
    // Kept in a member because refresh() disables it while a refresh runs and on_refresh_finished
    // enables it again.
    m_refresh_action = bar->addAction(QStringLiteral("🔄 刷新"));
    m_refresh_action->setToolTip(QStringLiteral("获取截图和节点树"));
    connect(m_refresh_action, &QAction::triggered, this, &NodeDebuggerModule::refresh);
    bar->addSeparator();
    // Expanding and collapsing act on the whole QTreeWidget, not only on the chosen branch.
    connect(bar->addAction(QStringLiteral("📂 展开")), &QAction::triggered, this,
            [this] { m_tree->expandAll(); });
    connect(bar->addAction(QStringLiteral("📁 折叠")), &QAction::triggered, this,
            [this] { m_tree->collapseAll(); });
    bar->addSeparator();
    // Object name "NodeDebuggerStatus" gets the secondary foreground colour. The leading space
    // pads the text off the separator, as the other status texts do.
    m_status = new QLabel(QStringLiteral(" 连接设备后点击刷新"), bar);
    m_status->setObjectName(QStringLiteral("NodeDebuggerStatus"));
    // The label's first text is recorded so the pointer_left handler can put it back after
    // on_pointer_moved has shown coordinates there.
    m_status_text = m_status->text();
    bar->addWidget(m_status);
    // The expanding spacer takes all free width, so every action added after it is pushed to the
    // bar's far end.
    auto *spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    // Snapshots sit after the spacer, at the far end, apart from the device's commands.
    m_save_action = bar->addAction(QStringLiteral("💾 保存快照"));
    m_save_action->setToolTip(QStringLiteral("把截图、节点树和设备信息存为 .qrvsnap 文件"));
    connect(m_save_action, &QAction::triggered, this, &NodeDebuggerModule::save_snapshot_as);
    m_open_action = bar->addAction(QStringLiteral("📂 打开快照"));
    m_open_action->setToolTip(QStringLiteral("不连接设备，查看保存的 .qrvsnap 快照"));
    connect(m_open_action, &QAction::triggered, this, &NodeDebuggerModule::open_snapshot_dialog);
    return bar;
}

// Stacks the bold header, the search bar and the node tree with no margins. The search bar is
// given the tree so it can work on its items.
QWidget *NodeDebuggerModule::build_tree_pane()
{
    auto *pane = new QWidget(this);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tree_header = new QLabel(QStringLiteral(" 节点树"), pane);
    m_tree_header->setObjectName(QStringLiteral("NodeTreeHeader"));
    layout->addWidget(m_tree_header);
    m_tree = new QTreeWidget(pane);
    m_tree->setHeaderLabels({QStringLiteral("节点"), QStringLiteral("类型")});
    // Column 0 holds the node name and starts 180 px wide; the type column follows it.
    m_tree->setColumnWidth(0, 180);
    m_tree->setAlternatingRowColors(true);
    // Every item has the same height, so the view need not measure ten thousand of them.
    m_tree->setUniformRowHeights(true);
    // Every selection change goes to on_tree_selection, which maps the item to a node index and
    // marks the node on the canvas.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this,
            &NodeDebuggerModule::on_tree_selection);
    // Added before the tree so it sits above it; the tree's stretch of 1 gives it all the
    // remaining height.
    m_search = new NodeSearchBar(m_tree, pane);
    layout->addWidget(m_search);
    layout->addWidget(m_tree, 1);
    return pane;
}

// Builds a read-only two-column table that fill_properties refills for each node, with the
// selector button in a row beneath it.
QWidget *NodeDebuggerModule::build_properties_tab()
{
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    // Starts with no rows; fill_properties sets the row count for each node it shows.
    m_properties = new QTableWidget(0, 2, tab);
    m_properties->setHorizontalHeaderLabels({QStringLiteral("属性"), QStringLiteral("值")});
    // Cells cannot be edited, because their values are read from the node and never written back.
    m_properties->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_properties->setColumnWidth(0, 80);
    m_properties->horizontalHeader()->setStretchLastSection(true);
    m_properties->verticalHeader()->setVisible(false);
    m_properties->setAlternatingRowColors(true);
    layout->addWidget(m_properties, 1);

    auto *row = new QWidget(tab);
    auto *row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(4, 0, 4, 4);
    m_selector_button = add_button(row, QStringLiteral("复制选择器"),
                                   &NodeDebuggerModule::copy_selector);
    m_selector_button->setToolTip(
        QStringLiteral("复制能在当前节点树中唯一找到此节点的最短 node 调用链"));
    // Stays disabled until fill_properties receives a node, and it is disabled again whenever the
    // node is null.
    m_selector_button->setEnabled(false);
    row_layout->addStretch(1);
    layout->addWidget(row);
    return tab;
}

// Creates a button, connects it to `slot` when one is given, and appends it to the parent's
// layout. The parent must already own a layout. With a null slot the caller connects the clicked
// signal itself, as the arrow and global buttons do.
QPushButton *NodeDebuggerModule::add_button(QWidget *parent, const QString &text,
                                            void (NodeDebuggerModule::*slot)())
{
    auto *button = new QPushButton(text, parent);
    if (slot)
        connect(button, &QPushButton::clicked, this, slot);
    parent->layout()->addWidget(button);
    return button;
}

QWidget *NodeDebuggerModule::build_actions_tab()
{
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);

    auto *node_group = new QGroupBox(QStringLiteral("节点操作"), tab);
    // The layout is not kept: constructing it with the group installs it there, and add_button
    // reaches it through layout().
    new QHBoxLayout(node_group);
    add_button(node_group, QStringLiteral("点击"), &NodeDebuggerModule::tap);
    add_button(node_group, QStringLiteral("长按"), &NodeDebuggerModule::long_tap);
    // There is no slot for scroll, because it takes a direction; the lambda supplies true for up
    // and false for down.
    connect(add_button(node_group, QStringLiteral("↑"), nullptr), &QPushButton::clicked, this,
            [this] { scroll(true); });
    connect(add_button(node_group, QStringLiteral("↓"), nullptr), &QPushButton::clicked, this,
            [this] { scroll(false); });
    layout->addWidget(node_group);

    auto *global_group = new QGroupBox(QStringLiteral("全局"), tab);
    new QHBoxLayout(global_group);
    // Each global button pairs its label with a fixed chunk from node_code. The label is also
    // passed on as `what`, the text send_action reports in the status.
    const std::pair<QString, QString> globals[] = {
        {QStringLiteral("返回"), node_code::BACK_CHUNK},
        {QStringLiteral("主页"), node_code::HOME_CHUNK},
        {QStringLiteral("最近"), node_code::RECENTS_CHUNK}};
    // Text and chunk are captured by value, because the local array is gone by the time a button
    // is clicked.
    for (const auto &[text, chunk] : globals)
        connect(add_button(global_group, text, nullptr), &QPushButton::clicked, this,
                [this, text, chunk] { send_action(chunk, text); });
    layout->addWidget(global_group);

    auto *input_group = new QGroupBox(QStringLiteral("输入"), tab);
    new QHBoxLayout(input_group);
    m_input = new QLineEdit(input_group);
    m_input->setPlaceholderText(QStringLiteral("文本..."));
    input_group->layout()->addWidget(m_input);
    add_button(input_group, QStringLiteral("发送"), &NodeDebuggerModule::send_text);
    layout->addWidget(input_group);

    m_auto_refresh = new QCheckBox(QStringLiteral("操作后自动刷新"), tab);
    m_auto_refresh->setToolTip(QStringLiteral("设备完成每个操作后重新获取截图和节点树"));
    // The box starts from the saved setting and writes every toggle straight back to config.
    // on_action_done reads config, not this box.
    m_auto_refresh->setChecked(config().node_auto_refresh());
    connect(m_auto_refresh, &QCheckBox::toggled, this,
            [](bool on) { config().set_node_auto_refresh(on); });
    layout->addWidget(m_auto_refresh);
    layout->addStretch(1);
    return tab;
}

// Builds a row with the template choice and the generate, copy and insert buttons, above the code
// editor, which takes the remaining height.
QWidget *NodeDebuggerModule::build_code_tab()
{
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);
    auto *row = new QWidget(tab);
    auto *row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(0, 0, 0, 0);
    row_layout->addWidget(new QLabel(QStringLiteral("模板:"), row));
    m_template = new QComboBox(row);
    // generate_code casts the current index to node_code::Template, so these names must stay in
    // the same order as that enum.
    m_template->addItems(node_code::template_names());
    row_layout->addWidget(m_template);
    add_button(row, QStringLiteral("生成"), &NodeDebuggerModule::generate_code);
    add_button(row, QStringLiteral("复制"), &NodeDebuggerModule::copy_code);
    add_button(row, QStringLiteral("插入"), &NodeDebuggerModule::insert_code);
    row_layout->addStretch(1);
    layout->addWidget(row);

    m_code = new QPlainTextEdit(tab);
    QFont font(QStringLiteral("Monaco"), 11);
    // The Monospace hint lets Qt fall back to some fixed-width family when the named one is not
    // installed.
    font.setStyleHint(QFont::Monospace);
    m_code->setFont(font);
    m_code->setPlaceholderText(QStringLiteral("-- 选择节点后生成代码"));
    layout->addWidget(m_code, 1);
    return tab;
}

// Reads nine theme colours and builds one style sheet for the whole page. The markers follow the
// order of the arguments to arg(): %1 bg, %2 bg2, %3 bg3, %4 selected, %5 fg, %6 fg2, %7 border,
// %8 hover, %9 disabled. A new colour needs a new argument and its marker.
void NodeDebuggerModule::on_theme_changed()
{
    const QString bg = get_color(QStringLiteral("bg_primary"));
    const QString bg2 = get_color(QStringLiteral("bg_secondary"));
    const QString bg3 = get_color(QStringLiteral("bg_tertiary"));
    const QString fg = get_color(QStringLiteral("fg_primary"));
    const QString fg2 = get_color(QStringLiteral("fg_secondary"));
    const QString border = get_color(QStringLiteral("border"));
    const QString hover = get_color(QStringLiteral("bg_hover"));
    const QString selected = get_color(QStringLiteral("bg_selected"));
    const QString disabled = get_color(QStringLiteral("fg_disabled"));
    // Rules beginning with "#" match objectName values, and "NodeCanvas" matches the class.
    // Renaming a widget or a class silently drops its rules.
    setStyleSheet(
        QStringLiteral(
            "NodeDebuggerModule { background-color: %1; color: %5; }"
            "#NodeDebuggerToolBar { background-color: %2; border-bottom: 1px solid %7; }"
            "#NodeDebuggerToolBar::separator { background-color: %7; width: 1px; margin: 4px 6px; }"
            "#NodeDebuggerToolBar QToolButton { color: %5; padding: 2px 6px; border-radius: 3px; }"
            "#NodeDebuggerToolBar QToolButton:hover { background-color: %8; }"
            "#NodeDebuggerToolBar QToolButton:disabled { color: %9; }"
            "#NodeDebuggerStatus, #NodeSearchCount { color: %6; }"
            "#NodeSearchBar { background-color: %2; }"
            "QCheckBox { color: %5; }"
            "#NodeTreeHeader { background-color: %2; color: %5; font-weight: bold;"
            " padding: 4px; }"
            "NodeCanvas { background-color: %3; color: %6; }"
            "QTreeWidget, QTableWidget, QPlainTextEdit, QLineEdit, QComboBox {"
            " background-color: %1; alternate-background-color: %2; color: %5;"
            " border: 1px solid %7; }"
            "QTreeWidget::item:hover, QTableWidget::item:hover { background-color: %8; }"
            "QTreeWidget::item:selected, QTableWidget::item:selected {"
            " background-color: %4; }"
            "QHeaderView::section { background-color: %2; color: %5; border: none;"
            " border-right: 1px solid %7; padding: 2px 4px; }"
            "QTabWidget::pane { border: 1px solid %7; }"
            "QTabBar::tab { background-color: %2; color: %6; padding: 4px 12px; }"
            "QTabBar::tab:selected { background-color: %1; color: %5; }"
            "QGroupBox { color: %5; border: 1px solid %7; margin-top: 12px; padding-top: 4px; }"
            "QGroupBox::title { subcontrol-origin: margin; left: 8px; }"
            "QPushButton { background-color: %3; color: %5; border: 1px solid %7;"
            " border-radius: 3px; padding: 4px 10px; }"
            "QPushButton:hover { background-color: %8; }"
            "QPushButton:disabled { color: %9; }"
            "QLabel { color: %5; }")
            .arg(bg, bg2, bg3, selected, fg, fg2, border, hover, disabled));
}
