#pragma once

#include <QByteArray>
#include <QMutex>
#include <QThread>

// A listener on 127.0.0.1 that is not the single-instance service, served from its own thread
// so blocking clients in the test thread can talk to it.
class ForeignListener : public QThread
{
    Q_OBJECT

public:
    // An empty answer means: accept and stay silent, or with `hang_up`, accept and close at once.
    explicit ForeignListener(QByteArray answer, bool hang_up = false)
        : m_answer(std::move(answer)), m_hang_up(hang_up)
    {
    }
    ~ForeignListener() override;

    // Binds a free port (or the given one) and returns it; 0 on failure.
    int start_listening(int port = 0);
    // Every byte any client sent so far.
    QByteArray received() const;

protected:
    void run() override;

private:
    QByteArray m_answer;
    bool m_hang_up = false;
    int m_port = 0;
    int m_wanted = 0;
    bool m_ready = false;
    mutable QMutex m_received_mutex;
    QByteArray m_received;
};
