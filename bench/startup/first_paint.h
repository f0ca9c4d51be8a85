#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstdio>

// Prints "PAINTED" on the first paint of the watched window; ends the process then unless told
// to wait for `mark_ready`, which prints "READY" and ends it.
class FirstPaintWatcher : public QObject
{
public:
    explicit FirstPaintWatcher(bool wait_for_ready = false) : m_wait_for_ready(wait_for_ready) {}

    void mark_ready()
    {
        if (m_ready)
            return;
        m_ready = true;
        std::puts("READY");
        std::fflush(stdout);
        if (m_painted)
            quit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            std::puts("PAINTED");
            std::fflush(stdout);
            if (!m_wait_for_ready || m_ready)
                quit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void quit()
    {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }

    bool m_wait_for_ready = false;
    bool m_painted = false;
    bool m_ready = false;
};
