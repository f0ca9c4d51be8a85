#pragma once

#include <QObject>
#include <QStringList>

class QTcpServer;

// The listening side of the single-instance service. Created in, and used only from, the
// worker thread; connections are served side by side, so a stalled client blocks no other.
class SingletonService : public QObject
{
    Q_OBJECT

public:
    static constexpr int MAX_CONNECTIONS = 32;

    explicit SingletonService(QObject *parent = nullptr);

    // Binds 127.0.0.1:port; on failure error_text() tells why.
    bool listen(int port);
    QString error_text() const { return m_error; }
    void close();

Q_SIGNALS:
    void activate_requested();
    void open_files_requested(const QStringList &paths);

private:
    void on_new_connection();

    QTcpServer *m_server;
    QString m_error;
};
