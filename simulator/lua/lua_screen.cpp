/*
 * Feeds the device's current screen image to the shared screen-matching module. One process-wide
 * source function is replaced by set_source under source_mutex and read by every script's binding.
 * The binding calls it under the same lock, so a replacement waits for any capture in progress,
 * and with no source set it yields an empty QImage.
 */
#include "lua/lua_screen.h"

#include "core/screen_match/screen_binding.h"
#include "core/screen_match/screen_lua.h"
#include "lua/script_context.h"

#include <QMutex>

namespace lua_screen {

namespace {

QMutex source_mutex;
std::function<QImage()> &current_source()
{
    static std::function<QImage()> source;
    return source;
}

} // namespace

void set_source(std::function<QImage()> source)
{
    QMutexLocker lock(&source_mutex);
    current_source() = std::move(source);
}

void install(lua_State *L, const std::shared_ptr<ScriptContext> &context)
{
    auto binding = std::make_shared<screen_match::ScreenBinding>();
    binding->set_template_root(context->home().root());
    binding->set_source([] {
        QMutexLocker lock(&source_mutex);
        return current_source() ? current_source()() : QImage();
    });
    screen_lua::install(L, binding);
}

} // namespace lua_screen
