#pragma once

#include "network/device_info.h"
#include "network/discovery_targets.h"
#include "ui/base/themed_dialog.h"

#include <QSet>

#include <optional>
#include <utility>

class DeviceFinder;
class IPAddressField;
class QLineEdit;
class QPushButton;
class QTableWidget;
template <typename T> class QFutureWatcher;

// Where the user picks the device to work with: lists the agents discovery finds, takes an
// address and port, probes the device and, when it answers, connects the device client to it
// (on the client's worker, the dialog staying usable) and hands address and port on through
// device_connected. While connecting, "取消" (or closing the dialog) gives up. Refresh and connect
// never run at the same time.
class DevicesDialog : public ThemedDialog
{
    Q_OBJECT

public:
    static constexpr int PROBE_TIMEOUT_MS = 2000;
    static constexpr int ACCEPT_DELAY_MS = 500;
    static constexpr int FIRST_REFRESH_DELAY_MS = 100;

    explicit DevicesDialog(QWidget *parent = nullptr);
    ~DevicesDialog() override;

    // Where refreshes send the discovery datagram; the program's list until set.
    void set_discovery_targets(const QList<DiscoveryTarget> &targets);

    void refresh();
    void connect_device();
    // Gives up the connect under way; nothing is connected by it.
    void cancel_connect();
    bool is_busy() const { return m_busy; }
    bool is_connecting() const { return m_connecting; }

    QTableWidget *table() const { return m_table; }
    IPAddressField *address_field() const { return m_address; }
    QLineEdit *port_field() const { return m_port; }
    QPushButton *refresh_button() const { return m_refresh; }
    QPushButton *connect_button() const { return m_connect; }
    QPushButton *cancel_button() const { return m_cancel; }

Q_SIGNALS:
    void device_connected(const QString &ip, int port);
    // The probe's outcome, from its worker to the dialog.
    void _connect_result(bool ok, const QString &message);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void on_theme_changed() override;

private:
    void build();
    void add_device(const DeviceInfo &device);
    void on_discovery_finished();
    void on_selection_changed();
    void fill_fields_from_row(int row);
    void on_connect_result(bool ok, const QString &message);
    void on_client_connected(bool ok);
    void end_connect();
    void show_connect_failure();

    QTableWidget *m_table = nullptr;
    QPushButton *m_refresh = nullptr;
    IPAddressField *m_address = nullptr;
    QLineEdit *m_port = nullptr;
    QPushButton *m_connect = nullptr;
    QPushButton *m_cancel = nullptr;

    std::optional<QList<DiscoveryTarget>> m_targets;
    DeviceFinder *m_finder = nullptr;
    QFutureWatcher<std::pair<bool, QString>> *m_probe = nullptr;
    QSet<QString> m_listed;
    std::optional<std::pair<QString, int>> m_last_attempt;
    // The device id the probe heard, shown once the client is connected too.
    QString m_probed_id;
    bool m_client_connecting = false;
    // From "连接" until the connect succeeded, failed or was given up.
    bool m_connecting = false;
    bool m_busy = false;
    bool m_first_refresh_done = false;
};
