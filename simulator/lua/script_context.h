#pragma once

#include "action_log.h"
#include "device_home.h"
#include "node_tree.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

// What one running script shares with the host functions it calls: the device's files, its
// node tree and action log, the log stream, and the stop request.
class ScriptContext
{
public:
    // type ("print", "nlog", "syslog"), level, message; called from the script's thread.
    using LogSink = std::function<void(const QString &, const QString &, const QString &)>;

    // Print output is held until the script sleeps, logs through nLog or ends, or until this
    // much piles up; print.out() takes what is held.
    static constexpr qsizetype PRINT_FLUSH_BYTES = 64 * 1024;

    ScriptContext(DeviceHome home, std::shared_ptr<const NodeTree> tree, ActionLog *actions,
                  LogSink log);

    const DeviceHome &home() const { return m_home; }
    const NodeTree &tree() const { return *m_tree; }
    std::shared_ptr<const NodeTree> tree_ptr() const { return m_tree; }
    ActionLog *actions() const { return m_actions; }

    void log(const QString &type, const QString &level, const QString &message) const;

    void print_append(const QString &text);
    QString print_take();
    void print_flush();

    void request_stop();
    bool stop_requested() const { return m_stop.load(std::memory_order_relaxed); }
    // Waits `ms` or until a stop request; false when stopped.
    bool sleep_ms(qint64 ms);

private:
    DeviceHome m_home;
    std::shared_ptr<const NodeTree> m_tree;
    ActionLog *m_actions;
    LogSink m_log;

    QStringList m_print_lines;
    qsizetype m_print_bytes = 0;

    std::atomic<bool> m_stop{false};
    QMutex m_sleep_mutex;
    QWaitCondition m_wake;
};
