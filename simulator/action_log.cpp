#include "action_log.h"

#include <QMutexLocker>

void ActionLog::record(const QJsonObject &action)
{
    QMutexLocker lock(&m_mutex);
    // A script tapping in a loop must not grow the log without end; the oldest go first.
    if (m_actions.size() >= MAX_ACTIONS)
        m_actions.removeFirst();
    m_actions.append(action);
}

QJsonArray ActionLog::all() const
{
    QMutexLocker lock(&m_mutex);
    return m_actions;
}

void ActionLog::clear()
{
    QMutexLocker lock(&m_mutex);
    m_actions = QJsonArray();
}
