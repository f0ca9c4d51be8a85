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

// The entries of one device log view, at most `capacity` of them and at most `max_chars`
// characters of text: the oldest go first.
class LogStore
{
public:
    explicit LogStore(qsizetype capacity, qsizetype max_chars)
        : m_capacity(capacity), m_max_chars(max_chars)
    {
    }

    void add(LogEntry entry)
    {
        m_chars += chars_of(entry);
        m_entries.push_back(std::move(entry));
        // The newest entry always stays, however long it is.
        while (m_entries.size() > 1 &&
               (qsizetype(m_entries.size()) > m_capacity || m_chars > m_max_chars)) {
            m_chars -= chars_of(m_entries.front());
            m_entries.pop_front();
        }
    }
    void clear()
    {
        m_entries.clear();
        m_chars = 0;
    }

    qsizetype size() const { return qsizetype(m_entries.size()); }
    qsizetype capacity() const { return m_capacity; }
    // The characters held (times and messages).
    qsizetype chars() const { return m_chars; }
    qsizetype max_chars() const { return m_max_chars; }
    const LogEntry &at(qsizetype i) const { return m_entries[size_t(i)]; }
    const std::deque<LogEntry> &entries() const { return m_entries; }

private:
    static qsizetype chars_of(const LogEntry &entry)
    {
        return entry.time.size() + entry.message.size();
    }

    qsizetype m_capacity;
    qsizetype m_max_chars;
    qsizetype m_chars = 0;
    std::deque<LogEntry> m_entries;
};
