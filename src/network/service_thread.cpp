/*
 * Owns a QThread that hosts one service object: the constructor moves the object there and starts
 * the thread, and once the thread finishes, its finished signal deletes the service.
 */
#include "network/service_thread.h"

#include <QThread>

ServiceThread::ServiceThread(QObject *service, const QString &name)
    : m_service(service), m_thread(new QThread)
{
    m_thread->setObjectName(name);
    m_service->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_service, &QObject::deleteLater);
    m_thread->start();
}

ServiceThread::~ServiceThread()
{
    stop(1000);
}

bool ServiceThread::stop(int timeout_ms)
{
    if (!m_thread)
        return true;
    QThread *thread = m_thread;
    // Cleared before waiting, so a second stop() or the destructor returns true at once.
    m_thread = nullptr;
    thread->quit();
    if (!thread->wait(timeout_ms)) {
        // Destroying a running thread would end the process; let it finish on its own.
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        return false;
    }
    delete thread;
    return true;
}
