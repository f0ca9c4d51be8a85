#pragma once

#include <QString>

#include <stdexcept>

// A failure of the Lua layer reported to C++ callers: a Lua error, a conversion that was refused
// (too deep, cyclic, too large) or a bad argument of a host function. Host functions may throw
// it; the trampoline turns it into a Lua error in the calling script.
class LuaError : public std::runtime_error
{
public:
    explicit LuaError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }

    QString message() const { return m_message; }

private:
    QString m_message;
};
