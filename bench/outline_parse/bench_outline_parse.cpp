/*
 * Times LuaParser::parse on generated Lua text against luaL_loadbuffer compiling the same UTF-8
 * bytes, taking a median of 15 runs for each. It prints both medians and returns an exit status
 * from report_ratio's verdict on the parse-to-compile ratio, with 1.0 as the bound.
 */
#include "common/bench_support.h"
#include "common/generated_lua.h"
#include "core/outline/lua_parser.h"

#include <QCoreApplication>
#include <QTextStream>

#include <lua.hpp>

// The outline parser over a generated 20,000-line script against Lua compiling the same text.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString text = bench::generated_lua(20000);
    const QByteArray bytes = text.toUtf8();

    lua_State *state = luaL_newstate();
    // One untimed load first checks that the script compiles, so the timed loads below never
    // measure only an error path.
    if (luaL_loadbuffer(state, bytes.constData(), size_t(bytes.size()), "bench") != 0) {
        QTextStream(stderr) << "the generated script does not compile: " << lua_tostring(state, -1)
                            << '\n';
        return 1;
    }
    // Pops the compiled chunk, or the error message, so the stack does not grow across the
    // repeated loads.
    lua_settop(state, 0);

    qsizetype symbols = 0;
    const double compile_ms = bench::median_ms(
        [&] {
            luaL_loadbuffer(state, bytes.constData(), size_t(bytes.size()), "bench");
            lua_settop(state, 0);
        },
        15);
    // Each run's symbol count is added to symbols, which the report then prints.
    const double parse_ms = bench::median_ms([&] { symbols += LuaParser::parse(text).size(); }, 15);
    lua_close(state);

    QTextStream(stdout) << "luaL_loadbuffer median " << compile_ms << " ms, LuaParser median "
                        << parse_ms << " ms (" << symbols / 17 << " symbols, " << bytes.size()
                        << " bytes)\n";
    return bench::report_ratio(QStringLiteral("outline_parse"), parse_ms / compile_ms, 1.0) ? 0 : 1;
}
