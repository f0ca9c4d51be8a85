#include "ui/modules/node_debugger/node_debugger_module.h"

#include "core/display_text.h"
#include "network/device_client.h"
#include "network/node_device_link.h"
#include "ui/modules/dialogs/message_dialogs.h"
#include "ui/modules/node_debugger/node_canvas.h"
#include "ui/modules/node_debugger/node_tree_item.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

NodeDebuggerModule::NodeDebuggerModule(QWidget *parent) : ThemedWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    // The sheet goes on before the children exist, so each is polished once.
    on_theme_changed();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolbar = build_toolbar();
    layout->addWidget(m_toolbar);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_canvas = new NodeCanvas(m_splitter);
    m_splitter->addWidget(m_canvas);
    m_side_splitter = new QSplitter(Qt::Vertical, m_splitter);
    m_side_splitter->addWidget(build_tree_pane());
    m_tabs = new QTabWidget(m_side_splitter);
    m_tabs->addTab(build_properties_tab(), QStringLiteral("属性"));
    m_tabs->addTab(build_actions_tab(), QStringLiteral("操作"));
    m_tabs->addTab(build_code_tab(), QStringLiteral("代码"));
    m_side_splitter->addWidget(m_tabs);
    m_side_splitter->setSizes({300, 200});
    m_splitter->addWidget(m_side_splitter);
    m_splitter->setSizes({450, 350});
    layout->addWidget(m_splitter, 1);

    connect(m_canvas, &NodeCanvas::node_clicked, this, &NodeDebuggerModule::on_canvas_clicked);
    m_link = new NodeDeviceLink(this);
    connect(m_link, &NodeDeviceLink::screenshot_fetched, this,
            &NodeDebuggerModule::show_screenshot);
    connect(m_link, &NodeDeviceLink::refresh_finished, this,
            &NodeDebuggerModule::on_refresh_finished);
    connect(m_link, &NodeDeviceLink::action_reported, this,
            [this](const QString &text) { set_status(QLatin1Char(' ') + text); });
}

NodeDebuggerModule::~NodeDebuggerModule() = default;

void NodeDebuggerModule::set_status(const QString &text)
{
    m_status->setText(text);
    m_status->setToolTip(text.trimmed());
}

void NodeDebuggerModule::refresh()
{
    if (m_link->is_refreshing())
        return;
    if (!get_device_client().is_connected()) {
        show_warning(this, QStringLiteral("未连接"), QStringLiteral("请先连接设备"));
        return;
    }
    set_status(NodeDeviceLink::FETCHING);
    if (!m_link->refresh()) {
        set_status(NodeDeviceLink::SPAWN_FAILED);
        return;
    }
    // One refresh at a time, as when the window waited for it.
    m_refresh_action->setEnabled(false);
}

void NodeDebuggerModule::on_refresh_finished(bool loaded, const QString &status,
                                             const NodeTree &tree)
{
    m_refresh_action->setEnabled(true);
    if (loaded)
        show_tree(tree);
    set_status(status);
}

void NodeDebuggerModule::show_screenshot(const QImage &image)
{
    m_canvas->set_screenshot(image);
}

void NodeDebuggerModule::show_tree(const NodeTree &tree)
{
    // The items read their node from the list, so they go before the list changes.
    m_tree->clear();
    m_items.clear();
    m_nodes = tree;
    m_current = -1;
    fill_properties(nullptr);

    // The items are made apart from the view and handed over in one piece: a view told of ten
    // thousand insertions one by one would take many times as long.
    m_items.reserve(m_nodes.size());
    for (int i = 0; i < m_nodes.size(); ++i) {
        const int parent = m_nodes.at(i).parent;
        m_items.append(parent < 0 ? new NodeTreeItem(&m_nodes, i)
                                  : new NodeTreeItem(m_items.at(parent), &m_nodes, i));
    }
    if (!m_items.isEmpty()) {
        m_tree->addTopLevelItem(m_items.first());
        m_tree->expandToDepth(2);
    }
    m_canvas->set_nodes(m_nodes);
}

const NodeInfo *NodeDebuggerModule::current_node() const
{
    return m_current >= 0 ? &m_nodes.at(m_current) : nullptr;
}

void NodeDebuggerModule::on_tree_selection()
{
    const QList<QTreeWidgetItem *> selected = m_tree->selectedItems();
    if (selected.isEmpty())
        return;
    const int index = static_cast<NodeTreeItem *>(selected.first())->index();
    m_canvas->set_selected_path(m_nodes.at(index).path);
    make_current(index);
}

void NodeDebuggerModule::on_canvas_clicked(const QString &path)
{
    const int index = m_nodes.index_of(path);
    if (index < 0)
        return;
    QTreeWidgetItem *item = m_items.at(index);
    m_tree->setCurrentItem(item);
    m_tree->scrollToItem(item);
    make_current(index);
}

void NodeDebuggerModule::select_path(const QString &path)
{
    m_canvas->set_selected_path(path);
    on_canvas_clicked(path);
}

void NodeDebuggerModule::make_current(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    fill_properties(current_node());
}

void NodeDebuggerModule::fill_properties(const NodeInfo *node)
{
    m_properties->setRowCount(0);
    if (!node)
        return;
    const QString check = QStringLiteral("✓");
    QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("类型"), node->type},
        {QStringLiteral("文本"), node->text},
        {QStringLiteral("描述"), node->desc},
        {QStringLiteral("ID"), node->id},
        {QStringLiteral("路径"), node->path},
        {QStringLiteral("可点击"), node->clickable ? check : QString()},
        {QStringLiteral("可滚动"), node->scrollable ? check : QString()}};
    if (node->has_bounds) {
        rows.append({QStringLiteral("位置"), QStringLiteral("(%1, %2)").arg(node->x).arg(node->y)});
        rows.append({QStringLiteral("大小"),
                     QStringLiteral("%1 × %2").arg(node->width).arg(node->height)});
    }
    m_properties->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        m_properties->setItem(row, 0, new QTableWidgetItem(rows.at(row).first));
        m_properties->setItem(row, 1, new QTableWidgetItem(rows.at(row).second));
    }
}

void NodeDebuggerModule::tap()
{
    if (const NodeInfo *node = current_node())
        send_action(node_code::tap_chunk(*node), QStringLiteral("点击 (%1, %2)")
                                                     .arg(node->centre_x())
                                                     .arg(node->centre_y()));
}

void NodeDebuggerModule::long_tap()
{
    if (const NodeInfo *node = current_node())
        send_action(node_code::long_tap_chunk(*node), QStringLiteral("长按 (%1, %2)")
                                                          .arg(node->centre_x())
                                                          .arg(node->centre_y()));
}

void NodeDebuggerModule::scroll(bool up)
{
    send_action(node_code::scroll_chunk(up),
                up ? QStringLiteral("向上滚动") : QStringLiteral("向下滚动"));
}

void NodeDebuggerModule::send_action(const QString &chunk, const QString &what)
{
    if (!m_link->act(chunk, what))
        set_status(QStringLiteral(" 未连接设备"));
}

void NodeDebuggerModule::send_text()
{
    const QString text = m_input->text();
    if (!text.isEmpty())
        send_action(node_code::input_chunk(text),
                    QStringLiteral("输入 \"%1\"").arg(display_text(text, 40)));
}

void NodeDebuggerModule::generate_code()
{
    m_code->setPlainText(node_code::generate(node_code::Template(m_template->currentIndex()),
                                             current_node()));
}

void NodeDebuggerModule::copy_code()
{
    QApplication::clipboard()->setText(m_code->toPlainText());
}

void NodeDebuggerModule::insert_code()
{
    Q_EMIT code_generated(m_code->toPlainText());
}
