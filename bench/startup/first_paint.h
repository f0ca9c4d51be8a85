#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <chrono>
#include <cstdio>

// Prints "PAINTED <t>" on the first paint of the watched window; ends the process then unless
// told to wait for `mark_ready`, which prints "READY <t>" and ends it. <t> is the steady clock in
// nanoseconds, so the driver's own scheduling never enters the figures.
class FirstPaintWatcher : public QObject
{
public:
    explicit FirstPaintWatcher(bool wait_for_ready = false) : m_wait_for_ready(wait_for_ready) {}

    void mark_ready()
    {
        if (m_ready)
            return;
        m_ready = true;
        stamp("READY");
        if (m_painted)
            quit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            stamp("PAINTED");
            if (!m_wait_for_ready || m_ready)
                quit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void stamp(const char *what)
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("%s %lld\n", what,
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::fflush(stdout);
    }

    static void quit()
    {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }

    bool m_wait_for_ready = false;
    bool m_painted = false;
    bool m_ready = false;
};
