#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>

// The node actions scripts asked for, in order, for /_sim/actions. Written by the script
// thread, read by the HTTP thread.
class ActionLog
{
public:
    static constexpr int MAX_ACTIONS = 10000;

    void record(const QJsonObject &action);
    QJsonArray all() const;
    void clear();

private:
    mutable QMutex m_mutex;
    QJsonArray m_actions;
};
