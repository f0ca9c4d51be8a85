#pragma once

#include <QtGlobal>

class QKeyEvent;

// Windows virtual-key codes, the numbering of the Lua keymap tables, to and from Qt keys.
namespace virtual_keys {

// 0 for a key the table does not cover.
int qt_key_to_vk(int qt_key);
// 0 for a code the table does not cover; 13 maps back to Enter.
int vk_to_qt_key(int vk);

// The digit 0-9 a key of the main digit row stands for, -1 for other keys. The key itself tells
// when it is a digit; otherwise the key's position does (the native virtual key on Windows and
// macOS, the xkb key code elsewhere), since Shift or the layout turn the row into symbols: X
// reports Shift+1 as '!'.
int digit_of(int qt_key, quint32 native_scan_code, quint32 native_virtual_key);
int digit_of(const QKeyEvent *event);
// The event's virtual-key code: qt_key_to_vk of its key, with the digit row read by digit_of.
int event_to_vk(const QKeyEvent *event);

constexpr int VK_RETURN = 13;
constexpr int VK_LEFT = 37;
constexpr int VK_UP = 38;
constexpr int VK_RIGHT = 39;
constexpr int VK_DOWN = 40;

} // namespace virtual_keys
