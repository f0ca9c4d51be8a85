#pragma once

#include "core/screen_match/screen_binding.h"

#include <memory>

#include <lua.hpp>

// The `screen` table of a Lua state over a ScreenBinding: is_colors, find_color, find_image,
// get_color and size, taking the argument forms the picker's generated code uses. A call made
// while the binding holds no image raises a Lua error.
namespace screen_lua {

// Points a check may pass in one call.
inline constexpr int MAX_POINTS = 10000;

void install(lua_State *L, std::shared_ptr<screen_match::ScreenBinding> binding);

} // namespace screen_lua
