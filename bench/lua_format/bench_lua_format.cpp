/*
 * Times the Lua custom format and the built-in format generating code from one point list, taking
 * the median of 30 runs each. The run passes only when Lua takes at most 20 times the built-in
 * time and at most 50 ms.
 */
#include "common/bench_support.h"
#include "core/lua/lua_script_runtime.h"
#include "data/pos_list.h"
#include "formats/lua_custom_format.h"
#include "formats/xy_color_format.h"

#include <QCoreApplication>
#include <QTextStream>

// Code generation of the Lua "X, Y, Color" against the built-in format over the same 1010 points
// (10 registers and 1000 extras).
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PosList points;
    // Coordinates wrap into 1920 by 1080 and colours are masked to 24 bits; for i = 100 the point
    // is x = 3700 % 1920 = 1780, y = 5300 % 1080 = 980.
    for (int i = 0; i < 1010; ++i)
        points.append(
            PosColor::from_xy_rgb((i * 37) % 1920, (i * 53) % 1080, (i * 0x010203) & 0xFFFFFF));
    points.a = {10, 20};
    points.s = {300, 400};
    points.x = {15, 25};
    points.c = {600, 700};

    LuaScriptRuntime runtime(QStringLiteral(QRV_SCRIPTS_DIR));
    LuaCustomFormat lua(
        QStringLiteral(QRV_SCRIPTS_DIR "/colorpicker/customformats/01_xy_color.lua"), runtime);
    XYColorFormat builtin;
    // Unequal rule counts are taken as a failed load and end the run before any timing.
    if (lua.lua_rules().size() != builtin.script_rules().size()) {
        QTextStream(stderr) << "the Lua format did not load\n";
        return 1;
    }

    // The code lengths are summed and printed, so each run's output is used.
    qsizetype sink = 0;
    const double cpp_ms = bench::median_ms(
        [&] {
            for (const ScriptResult &r : builtin.generate_scripts(points))
                sink += r.code.size();
        },
        30);
    const double lua_ms = bench::median_ms(
        [&] {
            for (const ScriptResult &r : lua.generate_scripts(points))
                sink += r.code.size();
        },
        30);
    QTextStream(stdout) << "built-in median " << cpp_ms << " ms, Lua median " << lua_ms << " ms ("
                        << sink << " characters)\n";
    // Both reports are made before combining, so each result is printed even when the other fails.
    const bool ratio_ok = bench::report_ratio(QStringLiteral("lua_format"), lua_ms / cpp_ms, 20);
    const bool abs_ok = bench::report_value(QStringLiteral("lua_format_abs"), lua_ms, 50);
    return ratio_ok && abs_ok ? 0 : 1;
}
