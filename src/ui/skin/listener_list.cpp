/*
 * Stores keyed callbacks in a vector kept in registration order; add() refuses null keys, empty
 * callables and keys already present.
 */
#include "ui/skin/listener_list.h"

#include <algorithm>
#include <exception>

void ListenerList::add(const void *key, Listener fn)
{
    if (!key || !fn || contains(key))
        return;
    m_entries.emplace_back(key, std::move(fn));
}

void ListenerList::remove(const void *key)
{
    std::erase_if(m_entries, [key](const auto &entry) { return entry.first == key; });
}

bool ListenerList::contains(const void *key) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [key](const auto &entry) { return entry.first == key; });
}

void ListenerList::notify(const std::function<void(const QString &)> &report) const
{
    // Listeners added during this round are not in the copy and wait for the next notify.
    const auto snapshot = m_entries;
    for (const auto &[key, fn] : snapshot) {
        if (!contains(key))
            continue;
        try {
            fn();
        } catch (const std::exception &e) {
            report(QString::fromUtf8(e.what()));
        } catch (...) {
            // An exception not derived from std::exception is reported as an empty message.
            report(QString());
        }
    }
}
