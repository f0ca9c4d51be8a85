#pragma once

#include <QByteArray>
#include <QThread>

// A listener on 127.0.0.1 that is not the single-instance service, served from its own thread
// so blocking clients in the test thread can talk to it.
class ForeignListener : public QThread
{
    Q_OBJECT

public:
    // An empty answer means: accept and stay silent.
    explicit ForeignListener(QByteArray answer) : m_answer(std::move(answer)) {}
    ~ForeignListener() override;

    // Binds a free port (or the given one) and returns it; 0 on failure.
    int start_listening(int port = 0);

protected:
    void run() override;

private:
    QByteArray m_answer;
    int m_port = 0;
    int m_wanted = 0;
    bool m_ready = false;
};
