#pragma once

#include "common/test_support.h"
#include "core/lua/lua_script_runtime.h"
#include "core/lua/lua_value.h"
#include "core/lua_api/lua_bridge.h"
#include "core/lua_api/lua_callback_manager.h"
#include "common/fake_picker_facade.h"

#include <QDir>

#include <memory>

// A working runtime on the shipped scripts folder with the script API attached to a fake
// picker: a 40 x 30 test image, the cursor at (3, 4) and registers 0 and 1 picked at (1, 1)
// and (2, 2).
struct LuaApiEnv
{
    FakePickerFacade fake;
    std::unique_ptr<LuaBridge> bridge;
    std::unique_ptr<LuaScriptRuntime> runtime;
    LuaCallbackManager callbacks;

    static QString shipped_scripts()
    {
        return QDir(test_support::runtime_dir()).filePath(QStringLiteral("scripts"));
    }

    explicit LuaApiEnv(const QString &scripts_dir = shipped_scripts(), bool with_image = true)
    {
        if (with_image) {
            fake.open_test_image(40, 30);
            fake.cursor = QPoint(3, 4);
            fake.registers.pick_to_next(1, 1, FakePickerFacade::colour_at(1, 1));
            fake.registers.pick_to_next(2, 2, FakePickerFacade::colour_at(2, 2));
        }
        bridge = std::make_unique<LuaBridge>(&fake);
        runtime = std::make_unique<LuaScriptRuntime>(scripts_dir);
        bridge->attach(*runtime, callbacks);
    }

    // Runs a chunk; false and the message on a Lua error.
    bool run(const QString &code, QVariantList *results = nullptr, QString *error = nullptr)
    {
        QString message;
        const QByteArray bytes = code.toUtf8();
        const bool ok = LuaState::run(runtime->lua(), bytes, "test", results, &message);
        if (error)
            *error = message;
        return ok;
    }
};

// Lua helpers for checks: C(x, y) the test image's colour, XY() the cursor as "x,y".
inline const char *LUA_CHECK_HELPERS =
    "local function C(x, y) return x * 65536 + y * 256 + (x + y) end\n"
    "local function XY() local x, y = _9cove:getCurrentXY() return x .. ',' .. y end\n";
