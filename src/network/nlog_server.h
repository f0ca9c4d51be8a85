#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class NLogService;
class ServiceThread;

// In the "injection" log mode a running device script posts its nLog and print output to this
// small HTTP server, served in a worker thread; every post becomes a signal, emitted in the
// server's own thread. It also makes the Lua headers that send a script's output here.
class NLogServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int FIRST_PORT = 46999;
    // Ports tried from the first one on, so 46999..47099 by default.
    static constexpr int PORT_COUNT = 101;
    static constexpr int PROBE_TIMEOUT_MS = 2000;
    static constexpr int STOP_TIMEOUT_MS = 1000;

    // first_port moves the whole range (tests use their own).
    explicit NLogServer(QObject *parent = nullptr);
    explicit NLogServer(int first_port, QObject *parent = nullptr);
    ~NLogServer() override;

    // Listens on all IPv4 interfaces at the first free port of the range; true when running
    // (also when it already ran).
    bool start();
    void stop();
    bool is_running() const { return port() != 0; }
    // The port in use, 0 while stopped.
    int port() const { return m_port.load(); }
    // The desktop address last found for a device, empty until one is found.
    QString local_ip() const;

    // The address by which the device at ip:port reaches this desktop (the local end of a TCP
    // connection to it), or empty when the device cannot be reached within 2 s.
    QString get_local_ip_for_device(const QString &ip, int port);
    // The headers for that device, empty while stopped or when the device cannot be reached.
    QString get_nlog_injection_code(const QString &ip, int port);
    QString get_print_injection_code(const QString &ip, int port);

Q_SIGNALS:
    void log_received(const QString &text);
    void print_received(const QString &text);

private:
    int m_first_port;
    std::atomic_int m_port{0};
    std::unique_ptr<ServiceThread> m_worker;
    NLogService *m_service = nullptr;
    mutable QMutex m_mutex;
    QString m_local_ip;
};

// The process-wide server, created on first use (not started).
NLogServer &get_nlog_server();
