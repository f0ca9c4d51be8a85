#pragma once

#include <QImage>

#include <functional>
#include <memory>

#include <lua.hpp>

class ScriptContext;

// The device's `screen` module: the tool's screen matching over the screen the device shows (the
// image /snapshot serves), so a check gives the same answer here as on the desk. Template paths
// resolve inside the device home.
namespace lua_screen {

// Where every script reads the screen from; set once by the device, called on script threads.
void set_source(std::function<QImage()> source);

void install(lua_State *L, const std::shared_ptr<ScriptContext> &context);

} // namespace lua_screen
