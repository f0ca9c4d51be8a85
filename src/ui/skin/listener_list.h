#pragma once

#include <QString>

#include <functional>
#include <utility>
#include <vector>

// Callbacks without arguments, keyed by their owner (C++ has no identity for callables), called
// in registration order. Each is listed at most once.
class ListenerList
{
public:
    using Listener = std::function<void()>;

    void add(const void *key, Listener fn);
    void remove(const void *key);
    bool contains(const void *key) const;

    // Calls a copy of the list, so a listener may remove itself; one removed meanwhile by another
    // is skipped. A listener that throws is reported through `report` and the rest still run.
    void notify(const std::function<void(const QString &)> &report) const;

private:
    std::vector<std::pair<const void *, Listener>> m_entries;
};
