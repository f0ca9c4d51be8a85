#pragma once

#include <QString>

#include <deque>

// One line of a device log view: when it arrived ("HH:mm:ss"), its text after escape handling,
// and its level as an index of LogLevels.
struct LogEntry
{
    QString time;
    QString message;
    int level = 0;
};

// The entries of one device log view, at most `capacity` of them: the oldest go first.
class LogStore
{
public:
    explicit LogStore(qsizetype capacity) : m_capacity(capacity) {}

    void add(LogEntry entry)
    {
        m_entries.push_back(std::move(entry));
        if (qsizetype(m_entries.size()) > m_capacity)
            m_entries.pop_front();
    }
    void clear() { m_entries.clear(); }

    qsizetype size() const { return qsizetype(m_entries.size()); }
    qsizetype capacity() const { return m_capacity; }
    const LogEntry &at(qsizetype i) const { return m_entries[size_t(i)]; }
    const std::deque<LogEntry> &entries() const { return m_entries; }

private:
    qsizetype m_capacity;
    std::deque<LogEntry> m_entries;
};
