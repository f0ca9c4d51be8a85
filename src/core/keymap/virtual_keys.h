#pragma once

// Windows virtual-key codes, the numbering of the Lua keymap tables, to and from Qt keys.
namespace virtual_keys {

// 0 for a key the table does not cover.
int qt_key_to_vk(int qt_key);
// 0 for a code the table does not cover; 13 maps back to Enter.
int vk_to_qt_key(int vk);

constexpr int VK_RETURN = 13;
constexpr int VK_LEFT = 37;
constexpr int VK_UP = 38;
constexpr int VK_RIGHT = 39;
constexpr int VK_DOWN = 40;

} // namespace virtual_keys
