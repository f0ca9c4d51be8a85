/*
 * Lists devices found by a DeviceFinder in a sortable table and connects in two stages. First an
 * asynchronous probe runs through a QFutureWatcher, whose result is re-emitted as _connect_result
 * for on_connect_result; then DeviceClient::connect_async runs, answered in on_client_connected.
 * m_busy keeps refresh and connect apart, while m_connecting and m_client_connecting tell which
 * stage is running, so cancel_connect and late answers can be handled. Selecting or
 * double-clicking a row copies its IP and port into the fields, and a full connect saves them to
 * config and accepts the dialog after a short delay.
 */
#include "ui/modules/dialogs/devices_dialog.h"

#include "core/config.h"
#include "core/display_text.h"
#include "network/device_client.h"
#include "network/device_finder.h"
#include "network/device_probe.h"
#include "network/discovery_reply.h"
#include "network/network_log.h"
#include "ui/modules/dialogs/message_dialogs.h"
#include "ui/skin/skin_manager.h"
#include "ui/skin/styles.h"
#include "ui/widgets/ip_address_field.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// Column indices in header order; add_device and fill_fields_from_row address cells by these.
enum Column
{
    NAME,
    DEVICE_ID,
    IP,
    PORT,
    VERSION,
};

// Data role under which the IP cell of each row holds the whole DeviceInfo, read back by
// fill_fields_from_row.
constexpr int DEVICE_ROLE = Qt::UserRole + 1;

// Cell for a device-reported string; the shown text always goes through display_text.
QTableWidgetItem *text_item(const QString &text)
{
    auto *item = new QTableWidgetItem(display_text(text));
    // The whole text (still escaped, within reason) is a hover away.
    if (text.size() > 64)
        item->setToolTip(display_text(text, 1000));
    return item;
}

} // namespace

DevicesDialog::DevicesDialog(QWidget *parent) : ThemedDialog(parent)
{
    register_device_types();
    setWindowTitle(QStringLiteral("连接到设备"));
    setModal(true);
    setMinimumSize(get_size(QStringLiteral("dialog_min_width")),
                   get_size(QStringLiteral("dialog_min_height")));
    // build() must run first: the config values below are written into m_address and m_port, which
    // it creates.
    build();
    // Wide enough for the fixed columns and the bottom bar without scrolling.
    resize(qMax(minimumWidth(), 720), qMax(minimumHeight(), 420));

    // The address and port saved by the last full connect replace build()'s defaults; an empty
    // value keeps the default (empty address, DEFAULT_PORT).
    const QString last_ip = config().device_last_ip();
    const QString last_port = config().device_last_port();
    if (!last_ip.isEmpty())
        m_address->setText(last_ip);
    if (!last_port.isEmpty())
        m_port->setText(last_port);

    // The watcher's finished lambda emits _connect_result; this link routes it to
    // on_connect_result.
    connect(this, &DevicesDialog::_connect_result, this, &DevicesDialog::on_connect_result);
    on_theme_changed();
}

DevicesDialog::~DevicesDialog() = default;

void DevicesDialog::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_table = new QTableWidget(0, 5, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("设备名"), QStringLiteral("设备ID"),
                                        QStringLiteral("IP"), QStringLiteral("端口"),
                                        QStringLiteral("版本")});
    QFont mono(QStringLiteral("Menlo"));
    mono.setFamilies({QStringLiteral("Menlo"), QStringLiteral("Monaco"),
                      QStringLiteral("monospace")});
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(12);
    m_table->setFont(mono);
    QHeaderView *header = m_table->horizontalHeader();
    // Widths for the first four columns only, which are fixed; the version column stretches to
    // fill the rest.
    const int widths[] = {150, 120, 160, 80};
    for (int column = 0; column < 4; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        m_table->setColumnWidth(column, widths[column]);
    }
    header->setStretchLastSection(true);
    header->setSortIndicatorShown(true);
    // Rows stay in the order found until the user picks a column.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    m_table->verticalHeader()->setVisible(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setWordWrap(false);
    m_table->setSortingEnabled(true);
    layout->addWidget(m_table, 1);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(15, 15, 15, 15);
    bar->setSpacing(15);
    m_refresh = new QPushButton(QStringLiteral("刷新"), this);
    m_refresh->setFixedSize(80, 40);
    bar->addWidget(m_refresh);
    bar->addWidget(new QLabel(QStringLiteral("连接到:"), this));
    m_address = new IPAddressField(this);
    m_address->setPlaceholderText(QStringLiteral("192.168.1.100"));
    bar->addWidget(m_address);
    bar->addWidget(new QLabel(QStringLiteral(":"), this));
    m_port = new QLineEdit(this);
    m_port->setFixedWidth(60);
    // DEFAULT_PORT is both text and placeholder, so a cleared field still hints the value
    // connect_device falls back to.
    m_port->setPlaceholderText(QString::number(DeviceInfo::DEFAULT_PORT));
    m_port->setText(QString::number(DeviceInfo::DEFAULT_PORT));
    bar->addWidget(m_port);
    bar->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setFixedSize(80, 40);
    // Shown only while connecting: connect_device shows it, while end_connect and
    // on_client_connected hide it.
    m_cancel->setVisible(false);
    bar->addWidget(m_cancel);
    m_connect = new QPushButton(QStringLiteral("连接"), this);
    m_connect->setFixedSize(100, 40);
    // Default button, so Return in the address or port field starts a connect.
    m_connect->setDefault(true);
    bar->addWidget(m_connect);
    layout->addLayout(bar);

    connect(m_refresh, &QPushButton::clicked, this, &DevicesDialog::refresh);
    connect(m_connect, &QPushButton::clicked, this, &DevicesDialog::connect_device);
    connect(m_cancel, &QPushButton::clicked, this, &DevicesDialog::cancel_connect);
    connect(m_table, &QTableWidget::itemSelectionChanged, this,
            &DevicesDialog::on_selection_changed);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        // The row double-clicked is the device meant, even when it was selected already and
        // the fields have been edited since.
        if (m_busy)
            return;
        fill_fields_from_row(row);
        connect_device();
    });
}

void DevicesDialog::set_discovery_targets(const QList<DiscoveryTarget> &targets)
{
    // Stored as an optional, so even an empty list set here replaces the default targets in
    // refresh.
    m_targets = targets;
}

void DevicesDialog::showEvent(QShowEvent *event)
{
    ThemedDialog::showEvent(event);
    // Only the first show starts a refresh; the timer runs it after showEvent returns, once the
    // event loop is back.
    if (!m_first_refresh_done) {
        m_first_refresh_done = true;
        QTimer::singleShot(FIRST_REFRESH_DELAY_MS, this, &DevicesDialog::refresh);
    }
}

void DevicesDialog::refresh()
{
    // Ignored while discovery or a connect runs; on_discovery_finished or end_connect clears
    // m_busy.
    if (m_busy)
        return;
    m_busy = true;
    m_refresh->setText(QStringLiteral("..."));
    m_refresh->setEnabled(false);

    // Each refresh gets a new finder and the old one is scheduled for deletion; the table and
    // m_listed are not cleared, so earlier rows stay and devices already listed are skipped.
    if (m_finder)
        m_finder->deleteLater();
    m_finder = m_targets ? new DeviceFinder(*m_targets, this) : new DeviceFinder(this);
    connect(m_finder, &DeviceFinder::device_found, this, &DevicesDialog::add_device);
    connect(m_finder, &DeviceFinder::discovery_finished, this,
            &DevicesDialog::on_discovery_finished);
    m_finder->start_discovery();
}

void DevicesDialog::add_device(const DeviceInfo &device)
{
    // key() decides duplicates: a device whose key is already listed, from this or an earlier
    // refresh, adds nothing.
    const QString key = device.key();
    if (m_listed.contains(key))
        return;
    m_listed.insert(key);

    // Sorting is off while the row is filled; with it on, the table could re-sort after the first
    // setItem and the later setItem calls at `row` would land in another row.
    m_table->setSortingEnabled(false);
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    m_table->setItem(row, NAME,
                     text_item(device.name.isEmpty() ? QStringLiteral("未知") : device.name));
    m_table->setItem(row, DEVICE_ID, text_item(device.device_id));
    // Plain item, not text_item: the IP is shown as given, and this cell alone carries the
    // DeviceInfo.
    auto *ip = new QTableWidgetItem(device.ip);
    ip->setData(DEVICE_ROLE, QVariant::fromValue(device));
    m_table->setItem(row, IP, ip);
    auto *port = new QTableWidgetItem;
    // Port is stored as a number in DisplayRole, so the column sorts numerically: 9000 before
    // 10000, where text order would put "10000" first.
    port->setData(Qt::DisplayRole, device.port);
    m_table->setItem(row, PORT, port);
    m_table->setItem(row, VERSION, text_item(device.version));
    m_table->setSortingEnabled(true);
}

void DevicesDialog::on_discovery_finished()
{
    // Restores the refresh button and clears m_busy, so refresh and connect are available again.
    m_refresh->setText(QStringLiteral("刷新"));
    m_refresh->setEnabled(true);
    m_busy = false;
    const QString typed = m_address->text();
    if (m_table->rowCount() > 0 && typed == QLatin1String("0.0.0.0"))
        m_table->selectRow(0);
}

void DevicesDialog::on_selection_changed()
{
    // Selection is single and by rows, so the first selected item's row is the selected row; an
    // empty selection leaves the fields as they are.
    const QList<QTableWidgetItem *> selected = m_table->selectedItems();
    if (!selected.isEmpty())
        fill_fields_from_row(selected.first()->row());
}

void DevicesDialog::fill_fields_from_row(int row)
{
    // No IP item for this row (for example an out-of-range row) leaves the fields unchanged.
    const QTableWidgetItem *item = m_table->item(row, IP);
    if (!item)
        return;
    // IP and port come from the stored DeviceInfo rather than from the cell texts.
    const DeviceInfo device = item->data(DEVICE_ROLE).value<DeviceInfo>();
    m_address->setText(device.ip);
    m_port->setText(QString::number(device.port));
}

void DevicesDialog::connect_device()
{
    if (m_busy)
        return;
    const QString ip = m_address->text().trimmed();
    // A port parse_port rejects silently becomes DEFAULT_PORT; only the address is checked.
    const int port = parse_port(m_port->text()).value_or(DeviceInfo::DEFAULT_PORT);
    if (ip.isEmpty() || ip == QLatin1String("0.0.0.0")) {
        show_warning(this, QStringLiteral("提示"), QStringLiteral("请输入 IP 地址"));
        return;
    }
    m_busy = true;
    m_connecting = true;
    m_connect->setText(QStringLiteral("正在连接设备..."));
    m_connect->setEnabled(false);
    m_cancel->setVisible(true);
    // Later stages read the tried address from here; on_connect_result drops any answer when it is
    // unset.
    m_last_attempt = std::make_pair(ip, port);

    // If the dialog goes first, the watcher goes with it and the answer is simply dropped.
    delete m_probe;
    m_probe = new QFutureWatcher<std::pair<bool, QString>>(this);
    // The lambda captures its own watcher, so it reads that watcher's future even after m_probe
    // points to a newer one; a future with no result emits nothing.
    connect(m_probe, &QFutureWatcherBase::finished, this, [this, watcher = m_probe] {
        if (watcher->future().resultCount() == 0)
            return;
        const auto [ok, message] = watcher->future().result();
        Q_EMIT _connect_result(ok, message);
    });
    m_probe->setFuture(device_probe::probe_async(ip, port, PROBE_TIMEOUT_MS));
}

void DevicesDialog::on_connect_result(bool ok, const QString &message)
{
    // A late answer after a cancel or failure, once m_connecting is cleared, is dropped.
    if (!m_last_attempt || !m_connecting)
        return;
    const auto [ip, port] = *m_last_attempt;
    if (!ok) {
        qCInfo(lcDevice).noquote() << QStringLiteral("probe of %1:%2 failed: %3")
                                          .arg(ip)
                                          .arg(port)
                                          .arg(message);
        show_connect_failure();
        return;
    }
    // The device answered; the client connects on its own worker, so a device slow to answer
    // it holds nothing up and the connect can still be given up.
    m_probed_id = message;
    // Tells cancel_connect the client must be stopped too, and lets on_client_connected ignore
    // answers once a connect is cancelled.
    m_client_connecting = true;
    DeviceClient &client = get_device_client();
    // This runs on every attempt; UniqueConnection keeps one link, so each answer reaches
    // on_client_connected once.
    connect(&client, &DeviceClient::connect_finished, this, &DevicesDialog::on_client_connected,
            Qt::UniqueConnection);
    // The client gets only IP and port; the other DeviceInfo fields keep their defaults.
    DeviceInfo device;
    device.ip = ip;
    device.port = port;
    client.connect_async(device);
}

void DevicesDialog::on_client_connected(bool ok)
{
    // Answers for a connect already cancelled or failed are ignored.
    if (!m_client_connecting)
        return;
    m_client_connecting = false;
    if (!ok) {
        show_connect_failure();
        return;
    }
    // m_last_attempt is set here, since on_connect_result checks it before setting
    // m_client_connecting.
    const auto [ip, port] = *m_last_attempt;
    m_connecting = false;
    m_cancel->setVisible(false);
    // The button shows the id the client reports, else the probe's, cut by display_text to 24; it
    // stays disabled and m_busy stays set until the dialog closes.
    const std::optional<DeviceInfo> device = get_device_client().device();
    m_connect->setText(display_text(device ? device->device_id : m_probed_id, 24));
    // Saved only after a full connect, so the constructor later refills the fields with the last
    // device that connected.
    config().set_device_last_ip(ip);
    config().set_device_last_port(QString::number(port));
    Q_EMIT device_connected(ip, port);
    // Accepting after ACCEPT_DELAY_MS (500 ms) leaves the device id on the button visible before
    // the dialog closes.
    QTimer::singleShot(ACCEPT_DELAY_MS, this, &QDialog::accept);
}

void DevicesDialog::show_connect_failure()
{
    // Buttons and flags go back to idle before the modal warning opens; the warning names the
    // address field's current text.
    end_connect();
    show_warning(this, QStringLiteral("连接失败"),
                 QStringLiteral("无法连接到设备 [") + m_address->text() + QLatin1Char(']'));
}

void DevicesDialog::end_connect()
{
    // Shared by failure and cancel: every connect flag, the cancel button and the connect button
    // return to their idle state.
    m_connecting = false;
    m_client_connecting = false;
    m_cancel->setVisible(false);
    m_connect->setText(QStringLiteral("连接"));
    m_connect->setEnabled(true);
    m_busy = false;
}

void DevicesDialog::cancel_connect()
{
    // Does nothing outside a connect, which matters because done() calls it on every close that is
    // not an accept.
    if (!is_connecting())
        return;
    // A probe still out is answered into nothing; the client's connect ends unapplied.
    delete m_probe;
    m_probe = nullptr;
    // The client is told to cancel only when the probe succeeded and its connect was started.
    if (m_client_connecting) {
        m_client_connecting = false;
        get_device_client().cancel_connect();
    }
    end_connect();
}

void DevicesDialog::done(int result)
{
    // Any close other than accept, such as reject, gives up a running connect before the dialog
    // finishes.
    if (result != QDialog::Accepted)
        cancel_connect();
    ThemedDialog::done(result);
}

void DevicesDialog::on_theme_changed()
{
    // Seven colours fill the placeholders; %2 (text) and %3 (border) are reused across several
    // rules.
    const QString sheet =
        base_style_sheet() +
        QStringLiteral(
            "\nQTableWidget { background-color: %1; color: %2; border: none;"
            " gridline-color: %3; }"
            "\nQTableWidget::item:selected { background-color: %4; }"
            "\nQHeaderView::section { background-color: %5; color: %2; border: none;"
            " border-right: 1px solid %3; border-bottom: 1px solid %3; padding: 4px; }"
            "\nQPushButton { background-color: %6; color: %2; border: 1px solid %3;"
            " border-radius: 4px; }"
            "\nQPushButton:hover { background-color: %7; }"
            "\nQLineEdit { background-color: %1; color: %2; border: 1px solid %3;"
            " border-radius: 4px; padding: 2px 4px; }")
            .arg(get_color(QStringLiteral("bg_primary")), get_color(QStringLiteral("fg_primary")),
                 get_color(QStringLiteral("border")), get_color(QStringLiteral("bg_selected")),
                 get_color(QStringLiteral("bg_secondary")),
                 get_color(QStringLiteral("bg_tertiary")), get_color(QStringLiteral("bg_hover")));
    setStyleSheet(sheet);
    // The connect button's own sheet replaces the dialog's QPushButton rule for this button with
    // the primary colours.
    m_connect->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                       " border-radius: 4px; }"
                       "QPushButton:hover { background-color: %3; }")
            .arg(get_color(QStringLiteral("btn_primary_bg")),
                 get_color(QStringLiteral("btn_primary_fg")),
                 get_color(QStringLiteral("btn_primary_hover"))));
    // Wide enough for the busy text in the font and padding the sheets give it.
    m_connect->ensurePolished();
    const QString shown = m_connect->text();
    m_connect->setText(QStringLiteral("正在连接设备..."));
    const int busy_width = m_connect->sizeHint().width();
    m_connect->setText(shown);
    // Width is the larger of 100 and the busy text's size hint, so switching to "正在连接设备..." never
    // resizes the button; the text shown before is put back first.
    m_connect->setFixedSize(qMax(100, busy_width), 40);
}
