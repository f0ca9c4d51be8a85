#pragma once

#include <Qt>

// The four-bit modifier set the Lua keymap tables use; slot = value + 1.
struct Modifiers
{
    enum Flag : int
    {
        NONE = 0,
        SHIFT = 1,
        CTRL = 2,
        ALT = 4,
        META = 8
    };

    int value = NONE;

    constexpr Modifiers() = default;
    constexpr Modifiers(int flags) : value(flags & 0xF) {}

    static Modifiers from_qt(Qt::KeyboardModifiers modifiers);
    constexpr int to_lua_index() const { return value + 1; }
    constexpr bool operator==(const Modifiers &other) const { return value == other.value; }
};
