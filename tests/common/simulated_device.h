#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;
class QTemporaryDir;

// A qrv-agent-sim process for tests and benchmarks: started from the build tree's bin folder at
// a random loopback address in 127.0.0.2–127.0.255.254 (another one when that address is
// taken), or at the one given with --address, ready once it printed READY, killed when this
// object goes. Without --home among the arguments it gets a temporary home folder of its own,
// which home() names.
class SimulatedDevice
{
public:
    static constexpr int READY_TIMEOUT_MS = 10000;

    struct Reply
    {
        int status = 0; // 0 when no HTTP answer came
        QByteArray body;
        QString error;
    };

    explicit SimulatedDevice(const QStringList &extra_arguments = {});
    ~SimulatedDevice();
    SimulatedDevice(const SimulatedDevice &) = delete;
    SimulatedDevice &operator=(const SimulatedDevice &) = delete;

    bool is_ready() const { return m_ready; }
    // Why the simulator did not start (its standard error, or a time-out).
    QString error() const { return m_error; }

    QString address() const { return m_address; }
    quint16 http_port() const { return m_http_port; }
    QString base_url() const;
    QString home() const { return m_home; }
    QProcess *process() const { return m_process.get(); }

    // Blocking HTTP calls to the simulator.
    Reply get(const QString &path, int timeout_ms = 10000) const;
    Reply post(const QString &path, const QByteArray &body,
               const QByteArray &content_type = QByteArrayLiteral("application/octet-stream"),
               const QList<QPair<QByteArray, QByteArray>> &headers = {},
               int timeout_ms = 10000) const;

    // The control endpoints (/_sim/...); the calls return whether the simulator took them.
    bool set_fault(const QString &mode, int ms = 0, int status = 500) const;
    bool send_log(const QByteArray &raw) const;
    bool burst(qint64 count, int rate = 0) const;
    bool drop_websocket() const;
    bool reset() const;
    QJsonArray actions() const;
    QJsonObject state() const;

    // Polls /_sim/state until no script runs; false when one still runs after `timeout_ms`.
    bool wait_until_idle(int timeout_ms = 10000) const;

    static QString program_path();
    static QString adb_program_path();

    // What /encript answered, undone by its documented transformation (the marker line, then
    // Base64 of the bytes, byte i XORed with (0x5A + 13 * i) mod 256); empty without the marker.
    static QByteArray unscramble(const QByteArray &reply);

private:
    bool start_at(const QString &address, const QStringList &arguments);

    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QTemporaryDir> m_temp_home;
    QString m_address;
    quint16 m_http_port = 46952;
    QString m_home;
    QString m_error;
    bool m_ready = false;
};
