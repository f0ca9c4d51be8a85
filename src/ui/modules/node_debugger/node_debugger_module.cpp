/*
 * Runs the node-tree page. The constructor assembles the widgets and wires the canvas, the search
 * bar, NodeDeviceLink and NodeSnapshotFiles. A refresh records the device and the current
 * m_generation. The screenshot and then the tree arrive through on_screenshot_fetched and
 * on_refresh_finished, which drop results if m_generation has moved on since the refresh began.
 * show_tree rebuilds m_nodes and m_items with matching indices. Choices from the tree, the canvas
 * or the search all end in make_current, which refills the properties. Device actions go through
 * send_action and may start an automatic refresh.
 */
#include "ui/modules/node_debugger/node_debugger_module.h"

#include "core/config.h"
#include "core/display_text.h"
#include "core/node_tree/node_selector.h"
#include "network/device_client.h"
#include "network/node_device_link.h"
#include "ui/modules/color_picker/picker_status.h"
#include "ui/modules/dialogs/message_dialogs.h"
#include "ui/modules/node_debugger/node_canvas.h"
#include "ui/modules/node_debugger/node_search_bar.h"
#include "ui/modules/node_debugger/node_tree_item.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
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
    // Without this attribute, a plain QWidget subclass does not paint the style sheet's
    // background-color.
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
    // Starting sizes in pixels; QSplitter scales them proportionally when the real space differs.
    m_side_splitter->setSizes({300, 200});
    m_splitter->addWidget(m_side_splitter);
    m_splitter->setSizes({450, 350});
    layout->addWidget(m_splitter, 1);

    connect(m_canvas, &NodeCanvas::node_clicked, this, &NodeDebuggerModule::on_canvas_clicked);
    connect(m_canvas, &NodeCanvas::pointer_moved, this, &NodeDebuggerModule::on_pointer_moved);
    // Puts back the remembered status rather than recomputing it, since on_pointer_moved only
    // overwrote the label's text.
    connect(m_canvas, &NodeCanvas::pointer_left, this, [this] { m_status->setText(m_status_text); });
    connect(m_canvas, &NodeCanvas::point_clicked, this, &NodeDebuggerModule::on_point_clicked);
    // The search reports a node index; going through its path moves both the canvas mark and the
    // tree, as a canvas click does.
    connect(m_search, &NodeSearchBar::match_chosen, this,
            [this](int index) { select_path(m_nodes.at(index).path); });
    m_link = new NodeDeviceLink(this);
    connect(m_link, &NodeDeviceLink::screenshot_fetched, this,
            &NodeDebuggerModule::on_screenshot_fetched);
    connect(m_link, &NodeDeviceLink::refresh_finished, this,
            &NodeDebuggerModule::on_refresh_finished);
    connect(m_link, &NodeDeviceLink::action_done, this,
            [this](const QString &, bool success) { on_action_done(success); });
    connect(m_link, &NodeDeviceLink::action_reported, this,
            [this](const QString &text) { set_status(QLatin1Char(' ') + text); });
    connect(m_link, &NodeDeviceLink::device_named, this, &NodeDebuggerModule::on_device_named);
    m_files = new NodeSnapshotFiles(this);
    connect(m_files, &NodeSnapshotFiles::opened, this, &NodeDebuggerModule::on_snapshot_opened);
    connect(m_files, &NodeSnapshotFiles::saved, this, &NodeDebuggerModule::on_snapshot_saved);
    // Sets the snapshot actions' starting enabled state before anything has been shown.
    update_snapshot_actions();
}

NodeDebuggerModule::~NodeDebuggerModule() = default;

void NodeDebuggerModule::set_status(const QString &text)
{
    // The text is remembered so the pointer_left handler can restore it. The tooltip drops the
    // padding spaces.
    m_status_text = text;
    m_status->setText(text);
    m_status->setToolTip(text.trimmed());
}

void NodeDebuggerModule::note(const QString &text)
{
    show_picker_status(this, text);
}

void NodeDebuggerModule::refresh()
{
    // A second refresh while one is running is ignored without a message.
    if (m_link->is_refreshing())
        return;
    if (!get_device_client().is_connected()) {
        show_warning(this, QStringLiteral("未连接"), QStringLiteral("请先连接设备"));
        return;
    }
    set_status(NodeDeviceLink::FETCHING);
    // When the link cannot start a refresh, only the status changes: the snapshot is kept and the
    // action stays enabled.
    if (!m_link->refresh()) {
        set_status(NodeDeviceLink::SPAWN_FAILED);
        return;
    }
    // The device is asked for now: what it sends replaces a snapshot, and nothing the user does
    // on the page is a snapshot's any more.
    const DeviceInfo device = get_device_client().device().value_or(DeviceInfo());
    m_refreshing_device = NodeSnapshot();
    m_refreshing_device.device_name = device.name;
    m_refreshing_device.device_ip = device.ip;
    m_refreshing_device.device_port = device.port;
    m_refreshing_device.device_id = device.device_id;
    // Falls back to a name learnt earlier, looked up by the device's key.
    if (device.name.isEmpty())
        m_refreshing_device.device_name = m_device_names.value(device.key());
    // Records the generation before leaving the snapshot. Results are used only if no snapshot is
    // opened before they arrive.
    m_refresh_generation = m_generation;
    leave_snapshot();
    // One refresh at a time, as when the window waited for it.
    m_refresh_action->setEnabled(false);
}

void NodeDebuggerModule::on_screenshot_fetched(const QImage &image, const QByteArray &bytes)
{
    // A screenshot from a refresh that a newer snapshot has overtaken is dropped.
    if (m_refresh_generation != m_generation)
        return;
    static const QByteArray PNG_SIGNATURE = QByteArrayLiteral("\x89PNG\r\n\x1a\n");
    // The raw bytes are kept only when they begin with the PNG file signature; otherwise an empty
    // array is stored.
    set_shown_screenshot(bytes.startsWith(PNG_SIGNATURE) ? bytes : QByteArray());
    show_screenshot(image);
}

void NodeDebuggerModule::on_refresh_finished(bool loaded, const QString &status,
                                             const NodeTree &tree, const QByteArray &tree_json)
{
    // Enabled again even for stale results, because this refresh has ended either way.
    m_refresh_action->setEnabled(true);
    // A snapshot opened meanwhile stays; what the device sent for the page before it does not.
    if (m_refresh_generation == m_generation) {
        // When loading fails, the previous tree stays, but the status still reports the failure.
        if (loaded) {
            show_tree(tree);
            const NodeSnapshot device = m_refreshing_device;
            m_shown.device_name = device.device_name;
            m_shown.device_ip = device.device_ip;
            m_shown.device_port = device.device_port;
            m_shown.device_id = device.device_id;
            m_shown.tree_json = tree_json;
            // The tree is now described only by its JSON bytes, and the time is stamped now.
            m_shown.tree_object = QJsonObject();
            m_shown.taken = QDateTime::currentDateTime();
        }
        set_status(status);
        update_snapshot_actions();
        learn_device_name();
    }
    // The flag is cleared first, then on_action_done re-checks the setting, the snapshot and the
    // connection before refreshing again.
    if (m_refresh_after) {
        m_refresh_after = false;
        on_action_done(true);
    }
}

void NodeDebuggerModule::on_action_done(bool success)
{
    if (!success || !config().node_auto_refresh() || showing_snapshot() ||
        !get_device_client().is_connected())
        return;
    // Several actions while one refresh runs are followed by one more refresh, not one each.
    if (m_link->is_refreshing())
        m_refresh_after = true;
    else
        refresh();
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
    // An old index means nothing in the new tree, so the current node and the properties are
    // reset.
    m_current = -1;
    fill_properties(nullptr);

    // The items are made apart from the view and handed over in one piece: a view told of ten
    // thousand insertions one by one would take many times as long.
    m_items.reserve(m_nodes.size());
    for (int i = 0; i < m_nodes.size(); ++i) {
        // A parent's item must already exist, so each parent must come before its children. For
        // example, node 0 with parent -1 becomes a root item, and node 1 with parent 0 becomes its
        // child.
        const int parent = m_nodes.at(i).parent;
        m_items.append(parent < 0 ? new NodeTreeItem(&m_nodes, i)
                                  : new NodeTreeItem(m_items.at(parent), &m_nodes, i));
    }
    if (!m_items.isEmpty()) {
        // The first item is added together with everything built beneath it, in one call.
        m_tree->addTopLevelItem(m_items.first());
        // Depth 2 opens three levels, counting the roots as depth 0.
        m_tree->expandToDepth(2);
    }
    m_search->set_tree(m_nodes, m_items);
    m_canvas->set_nodes(m_nodes);
    update_snapshot_actions();
}

const NodeInfo *NodeDebuggerModule::current_node() const
{
    // The pointer goes into m_nodes and is no longer valid once show_tree replaces the list.
    return m_current >= 0 ? &m_nodes.at(m_current) : nullptr;
}

void NodeDebuggerModule::on_tree_selection()
{
    const QList<QTreeWidgetItem *> selected = m_tree->selectedItems();
    // An empty selection, such as after a clear, leaves the current node as it was.
    if (selected.isEmpty())
        return;
    // The cast holds because show_tree creates every item as a NodeTreeItem.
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
    // Setting the current item may re-enter through on_tree_selection; the equality check in
    // make_current turns that second call into a no-op.
    m_tree->setCurrentItem(item);
    m_tree->scrollToItem(item);
    make_current(index);
}

void NodeDebuggerModule::select_path(const QString &path)
{
    // The canvas is marked first, because on_canvas_clicked only moves the tree and the
    // properties.
    m_canvas->set_selected_path(path);
    on_canvas_clicked(path);
}

void NodeDebuggerModule::make_current(int index)
{
    // The same index skips rebuilding the table.
    if (index == m_current)
        return;
    m_current = index;
    fill_properties(current_node());
}

void NodeDebuggerModule::fill_properties(const NodeInfo *node)
{
    m_properties->setRowCount(0);
    // A null node leaves the table empty and the selector button disabled.
    m_selector_button->setEnabled(node != nullptr);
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
    // Does nothing without a current node; the status names the node's centre point.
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
    // Nothing is sent while a snapshot is shown.
    if (showing_snapshot()) {
        refuse_in_snapshot();
        return;
    }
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
    // m_current is passed as it is, -1 when no node has been chosen.
    m_code->setPlainText(
        node_code::generate(node_code::Template(m_template->currentIndex()), m_nodes, m_current));
}

void NodeDebuggerModule::copy_selector()
{
    if (m_current < 0)
        return;
    const QString selector = node_selector::for_node(m_nodes, m_current);
    // An empty result means no selector picks out this node alone.
    if (selector.isEmpty()) {
        note(QStringLiteral("找不到唯一选中此节点的选择器"));
        return;
    }
    QApplication::clipboard()->setText(selector);
    note(QStringLiteral("已复制选择器: ") + selector);
}

void NodeDebuggerModule::on_pointer_moved(QPoint point, QRgb color)
{
    // In the status's place while the pointer is over the screenshot; the status comes back
    // when it leaves.
    m_status->setText(QStringLiteral(" 坐标 (%1, %2)  颜色 0x%3")
                          .arg(point.x())
                          .arg(point.y())
                          .arg(color & 0xFFFFFF, 6, 16, QLatin1Char('0')));
}

void NodeDebuggerModule::on_point_clicked(QPoint point)
{
    // The clipboard receives "x, y"; for example, (120, 45) becomes "120, 45".
    const QString text = QStringLiteral("%1, %2").arg(point.x()).arg(point.y());
    QApplication::clipboard()->setText(text);
    note(QStringLiteral("已复制坐标: ") + text);
}

void NodeDebuggerModule::copy_code()
{
    QApplication::clipboard()->setText(m_code->toPlainText());
}

void NodeDebuggerModule::insert_code()
{
    // The editor's text is emitted as it stands, even if it is empty or was edited by hand.
    Q_EMIT code_generated(m_code->toPlainText());
}
