/*
 * Holds the per-script state that host functions share: buffered print output, and a stop flag
 * that also wakes a sleeping script.
 */
#include "lua/script_context.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

ScriptContext::ScriptContext(DeviceHome home, std::shared_ptr<const NodeTree> tree,
                             ActionLog *actions, LogSink log)
    : m_home(std::move(home)), m_tree(std::move(tree)), m_actions(actions), m_log(std::move(log))
{
}

void ScriptContext::log(const QString &type, const QString &level, const QString &message) const
{
    if (m_log)
        m_log(type, level, message);
}

void ScriptContext::print_append(const QString &text)
{
    m_print_lines.append(text);
    // Counts QString length, not encoded bytes, toward the flush threshold.
    m_print_bytes += text.size();
    if (m_print_bytes >= PRINT_FLUSH_BYTES)
        print_flush();
}

QString ScriptContext::print_take()
{
    const QString text = m_print_lines.join(QLatin1Char('\n'));
    m_print_lines.clear();
    m_print_bytes = 0;
    return text;
}

void ScriptContext::print_flush()
{
    // Each held print line becomes its own log entry, unlike print_take, which joins the lines
    // with newlines.
    for (const QString &line : std::as_const(m_print_lines))
        log(QStringLiteral("print"), QStringLiteral("info"), line);
    m_print_lines.clear();
    m_print_bytes = 0;
}

void ScriptContext::request_stop()
{
    // Because the flag is set under the sleep mutex, a sleeper cannot check m_stop and then start
    // waiting after this wake has passed.
    QMutexLocker lock(&m_sleep_mutex);
    m_stop = true;
    m_wake.wakeAll();
}

bool ScriptContext::sleep_ms(qint64 ms)
{
    QMutexLocker lock(&m_sleep_mutex);
    // Negative times become zero, so sleep_ms(-5) returns true at once unless the context is
    // already stopped.
    QDeadlineTimer deadline(qMax<qint64>(0, ms));
    while (!m_stop) {
        if (deadline.hasExpired())
            return true;
        m_wake.wait(&m_sleep_mutex, deadline);
    }
    return false;
}
