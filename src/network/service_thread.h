#pragma once

#include <QMetaObject>
#include <QObject>

class QThread;

// Runs one service object in a worker thread of its own. The object is moved there at once and
// deleted with the thread; callers reach it only through run(), which waits for the answer.
class ServiceThread
{
public:
    ServiceThread(QObject *service, const QString &name);
    ~ServiceThread();
    ServiceThread(const ServiceThread &) = delete;
    ServiceThread &operator=(const ServiceThread &) = delete;

    template <typename Function> void run(Function &&function)
    {
        QMetaObject::invokeMethod(m_service, std::forward<Function>(function),
                                  Qt::BlockingQueuedConnection);
    }

    // Ends the thread's event loop and waits up to timeout_ms; false (and the thread left to
    // end on its own) when it did not stop in time.
    bool stop(int timeout_ms);

private:
    QObject *m_service;
    QThread *m_thread;
};
