#pragma once

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <atomic>

// A process-wide service object made on first use, from any thread: a lock with a second check
// inside it makes sure only one is ever made. It always lives in the application's main thread,
// so its queued signals and timers work whichever thread asked first. Never deleted: services
// are stopped explicitly before the application object goes.
template <typename T> class LazyService
{
public:
    T &get()
    {
        T *object = m_object.load(std::memory_order_acquire);
        if (object)
            return *object;
        QMutexLocker lock(&m_mutex);
        object = m_object.load(std::memory_order_relaxed);
        if (!object) {
            object = new T;
            if (QCoreApplication *app = QCoreApplication::instance())
                object->moveToThread(app->thread());
            m_object.store(object, std::memory_order_release);
        }
        return *object;
    }

    // The object when it was made, else null; never makes it.
    T *existing() const { return m_object.load(std::memory_order_acquire); }

private:
    std::atomic<T *> m_object{nullptr};
    QMutex m_mutex;
};
