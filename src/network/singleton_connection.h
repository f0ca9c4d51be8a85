#pragma once

#include "network/singleton_request.h"

#include <QObject>
#include <QStringList>

class QTcpSocket;
class QTimer;

// One client of the single-instance service: reads one request within a deadline, answers it
// and closes. Lives in the service's worker thread and deletes itself when done.
class SingletonConnection : public QObject
{
    Q_OBJECT

public:
    static constexpr int READ_TIMEOUT_MS = 2000;

    SingletonConnection(QTcpSocket *socket, QObject *parent = nullptr);

Q_SIGNALS:
    void activate_requested();
    void open_files_requested(const QStringList &paths);

private:
    void on_ready_read();
    void on_timeout();
    void handle_request();
    void respond(int status, const QByteArray &text);
    void finish();

    QTcpSocket *m_socket;
    QTimer *m_deadline;
    SingletonRequest m_request;
    bool m_answered = false;
};
