/*
 * Installs a global table named screen whose host functions let a Lua check read the bound image:
 * is_colors, find_color, find_image, get_color and size. Each function first takes the current
 * grid from the shared ScreenBinding, then reads and validates its Lua arguments. Bad input throws
 * a LuaError with a message. The function then runs the search from color_search or
 * template_search, records a ScreenCall when the binding has a trace, and returns plain values.
 * Each lambda captures its own copy of the shared pointer to the binding.
 */
#include "core/screen_match/screen_lua.h"

#include "core/lua/lua_convert.h"
#include "core/lua/lua_error.h"
#include "core/lua/lua_stack_guard.h"
#include "core/screen_match/color_search.h"
#include "core/screen_match/template_search.h"

#include <cmath>

namespace screen_lua {

using namespace screen_match;

namespace {

// Coordinates beyond this cannot be on any image; they are refused rather than wrapped.
constexpr double COORDINATE_LIMIT = 1e9;

// Every argument error is thrown from here, so no reader ever returns after a failure.
[[noreturn]] void fail(const QString &message)
{
    throw LuaError(message);
}

// The grid is fetched before any argument is read, so a missing screenshot is reported even when
// the arguments are also wrong.
const PixelGrid &current(ScreenBinding &binding, const char *function)
{
    const PixelGrid &grid = binding.grid();
    if (grid.is_null())
        fail(QStringLiteral("screen.%1: 当前没有截图").arg(QLatin1String(function)));
    return grid;
}

// Refuses non-numbers, NaN and magnitudes of 1e9 or more; the negated < test is false for NaN. It
// then truncates toward zero, so -1.5 becomes -1 and 2.9 becomes 2.
int read_coordinate(lua_State *L, int index, int point, const char *what)
{
    if (lua_type(L, index) != LUA_TNUMBER)
        fail(QStringLiteral("第 %1 个点的 %2 应为数字").arg(point).arg(QLatin1String(what)));
    const double v = lua_tonumber(L, index);
    if (!(std::fabs(v) < COORDINATE_LIMIT))
        fail(QStringLiteral("第 %1 个点的 %2 超出范围").arg(point).arg(QLatin1String(what)));
    return int(std::trunc(v));
}

// A colour or offset must be a whole number from 0 to 0xFFFFFF; 1.5, -1 and NaN are all refused.
int read_colour(lua_State *L, int index, int point, const char *what)
{
    if (lua_type(L, index) != LUA_TNUMBER)
        fail(QStringLiteral("第 %1 个点的%2应为数字 (0xRRGGBB)").arg(point).arg(QString::fromUtf8(what)));
    const double v = lua_tonumber(L, index);
    if (!(v >= 0 && v <= 0xFFFFFF) || v != std::trunc(v))
        fail(QStringLiteral("第 %1 个点的%2应在 0x000000 到 0xFFFFFF 之间").arg(point).arg(QString::fromUtf8(what)));
    return int(v);
}

// {x, y, colour} or {x, y, {colour, offset}}; read raw, so no metamethod of the script runs.
QList<ColorPoint> read_points(LuaArgs &args, const char *function)
{
    lua_State *L = args.state();
    if (args.type(0) != LUA_TTABLE)
        fail(QStringLiteral("screen.%1: 第 1 个参数应为点的表").arg(QLatin1String(function)));
    const int table = args.stack_index(0);
    // This is the table's length operator, so with holes in the list it may stop at any border and
    // not reach later points.
    const int n = int(lua_objlen(L, table));
    if (n < 1)
        fail(QStringLiteral("screen.%1: 至少需要 1 个点").arg(QLatin1String(function)));
    if (n > MAX_POINTS)
        fail(QStringLiteral("screen.%1: 点太多 (最多 %2 个)").arg(QLatin1String(function)).arg(MAX_POINTS));
    QList<ColorPoint> points;
    points.reserve(n);
    LuaStackGuard guard(L);
    for (int i = 1; i <= n; ++i) {
        // Raw access by integer index, so no __index metamethod runs on the list or on an entry.
        lua_rawgeti(L, table, i);
        const int entry = lua_gettop(L);
        if (!lua_istable(L, entry))
            fail(QStringLiteral("第 %1 个点应为 {x, y, 颜色} 或 {x, y, {颜色, 色偏}}").arg(i));
        ColorPoint point;
        lua_rawgeti(L, entry, 1);
        point.x = read_coordinate(L, -1, i, "x");
        lua_rawgeti(L, entry, 2);
        point.y = read_coordinate(L, -1, i, "y");
        lua_rawgeti(L, entry, 3);
        // A table in slot 3 is read as {colour, offset}. Otherwise slot 3 is the colour itself and
        // the offset keeps its default.
        if (lua_istable(L, -1)) {
            const int pair = lua_gettop(L);
            lua_rawgeti(L, pair, 1);
            point.color = read_colour(L, -1, i, "颜色");
            lua_rawgeti(L, pair, 2);
            point.offset = read_colour(L, -1, i, "色偏");
        } else {
            point.color = read_colour(L, -1, i, "颜色");
        }
        // Pops the entry and everything pushed while reading it, so the stack does not grow with
        // the number of points.
        lua_settop(L, entry - 1);
        points.append(point);
    }
    return points;
}

struct Options
{
    double similarity = DEFAULT_SIMILARITY;
    std::optional<Region> region;
};

// What follows the first argument: nothing, a similarity, a region (x1, y1, x2, y2), or both.
Options read_options(LuaArgs &args, const char *function)
{
    // Trailing nils are dropped first, so find_color(p, nil) counts as having no options.
    int count = args.size() - 1;
    while (count > 0 && args.is_nil(count))
        --count;
    Options options;
    // Only four shapes are valid: 0 options, 1 (similarity), 4 (region) or 5 (similarity, then
    // region). For example, (p, 0.9, 0, 0, 100, 50) gives count 5, similarity 0.9 and next 2.
    if (count != 0 && count != 1 && count != 4 && count != 5) {
        fail(QStringLiteral("screen.%1: 参数应为 (点或模板, [相似度], [x1, y1, x2, y2])")
                 .arg(QLatin1String(function)));
    }
    int next = 1;
    if (count == 1 || count == 5) {
        // A nil similarity in front of a region keeps the default, so (p, nil, 0, 0, 9, 9) is
        // accepted.
        if (!args.is_nil(1)) {
            if (args.type(1) != LUA_TNUMBER)
                fail(QStringLiteral("screen.%1: 相似度应为数字").arg(QLatin1String(function)));
            options.similarity = args.to_number(1);
        }
        next = 2;
    }
    if (count >= 4) {
        int v[4];
        for (int k = 0; k < 4; ++k) {
            if (args.type(next + k) != LUA_TNUMBER)
                fail(QStringLiteral("screen.%1: 区域坐标应为数字").arg(QLatin1String(function)));
            const double d = args.to_number(next + k);
            if (!(std::fabs(d) < COORDINATE_LIMIT))
                fail(QStringLiteral("screen.%1: 区域坐标超出范围").arg(QLatin1String(function)));
            // Region coordinates are truncated like point coordinates; the corners may come in
            // either order.
            v[k] = int(std::trunc(d));
        }
        options.region = Region{v[0], v[1], v[2], v[3]};
    }
    return options;
}

void set_function(lua_State *L, int table, const char *name, LuaHostFunction fn)
{
    lua_convert::push_function(L, std::move(fn));
    lua_setfield(L, table, name);
}

} // namespace

void install(lua_State *L, std::shared_ptr<ScreenBinding> binding)
{
    LuaStackGuard guard(L);
    lua_newtable(L);
    const int screen = lua_gettop(L);

    set_function(L, screen, "is_colors", [binding](LuaArgs &args) -> QVariantList {
        const PixelGrid &grid = current(*binding, "is_colors");
        const QList<ColorPoint> points = read_points(args, "is_colors");
        // is_colors takes no region. Anything beyond one similarity, after trailing nils are
        // dropped, is refused.
        int count = args.size() - 1;
        while (count > 0 && args.is_nil(count))
            --count;
        if (count > 1)
            fail(QStringLiteral("screen.is_colors: 参数应为 (点, [相似度])"));
        double similarity = DEFAULT_SIMILARITY;
        if (count == 1) {
            if (args.type(1) != LUA_TNUMBER)
                fail(QStringLiteral("screen.is_colors: 相似度应为数字"));
            similarity = args.to_number(1);
        }
        const bool matched = is_colors(grid, points, similarity);
        if (ScreenTrace *trace = binding->trace()) {
            ScreenCall call;
            call.kind = ScreenCall::Kind::IS_COLORS;
            call.points = points;
            call.similarity = similarity;
            call.matched = matched;
            // The per-point readings are worked out in a second pass only when a trace is set.
            call.readings = read_points(grid, points, similarity);
            trace->add(std::move(call));
        }
        return {matched};
    });

    set_function(L, screen, "find_color", [binding](LuaArgs &args) -> QVariantList {
        const PixelGrid &grid = current(*binding, "find_color");
        const QList<ColorPoint> points = read_points(args, "find_color");
        const Options options = read_options(args, "find_color");
        const QPoint at = find_color(grid, points, options.similarity, options.region);
        if (ScreenTrace *trace = binding->trace()) {
            ScreenCall call;
            call.kind = ScreenCall::Kind::FIND_COLOR;
            call.points = points;
            call.similarity = options.similarity;
            call.region = options.region;
            call.matched = at != NOT_FOUND;
            call.position = at;
            trace->add(std::move(call));
        }
        // A miss reaches the script as (-1, -1).
        return {at.x(), at.y()};
    });

    set_function(L, screen, "find_image", [binding](LuaArgs &args) -> QVariantList {
        const PixelGrid &grid = current(*binding, "find_image");
        if (args.type(0) != LUA_TSTRING)
            fail(QStringLiteral("screen.find_image: 第 1 个参数应为模板（十六进制图像文本或路径）"));
        const Options options = read_options(args, "find_image");
        QString name, error;
        const PixelGrid templ = binding->template_for(args.to_bytes(0), &name, &error);
        if (templ.is_null())
            fail(QStringLiteral("screen.find_image: ") + error);
        // No hit means the search itself failed, and the reason is in error. A weak score is not a
        // failure; it is simply no match.
        const std::optional<TemplateHit> hit = find_image(grid, templ, options.region, &error);
        if (!hit)
            fail(QStringLiteral("screen.find_image: ") + error);
        // The similarity decides only whether the best hit counts. The trace keeps the hit's
        // position and score either way. The script gets (-1, -1) plus the score when the hit does
        // not count.
        const bool matched = template_matches(*hit, options.similarity);
        if (ScreenTrace *trace = binding->trace()) {
            ScreenCall call;
            call.kind = ScreenCall::Kind::FIND_IMAGE;
            call.similarity = options.similarity;
            call.region = options.region;
            call.template_name = name;
            call.template_size = QSize(templ.width(), templ.height());
            call.matched = matched;
            call.position = hit->position;
            call.score = hit->score;
            trace->add(std::move(call));
        }
        const QPoint at = matched ? hit->position : NOT_FOUND;
        return {at.x(), at.y(), hit->score};
    });

    set_function(L, screen, "get_color", [binding](LuaArgs &args) -> QVariantList {
        const PixelGrid &grid = current(*binding, "get_color");
        if (args.type(0) != LUA_TNUMBER || args.type(1) != LUA_TNUMBER)
            fail(QStringLiteral("screen.get_color: 参数应为 (x, y)"));
        const double x = args.to_number(0), y = args.to_number(1);
        // Coordinates out of range answer -1, like any point outside the image, with no error and
        // no trace entry.
        if (!(std::fabs(x) < COORDINATE_LIMIT && std::fabs(y) < COORDINATE_LIMIT))
            return {-1};
        const int color = grid.color_at(int(std::trunc(x)), int(std::trunc(y)));
        if (ScreenTrace *trace = binding->trace()) {
            ScreenCall call;
            call.kind = ScreenCall::Kind::GET_COLOR;
            call.position = QPoint(int(std::trunc(x)), int(std::trunc(y)));
            call.matched = color >= 0;
            trace->add(std::move(call));
        }
        return {color};
    });

    // size ignores its arguments but still fails when no screenshot is bound.
    set_function(L, screen, "size", [binding](LuaArgs &) -> QVariantList {
        const PixelGrid &grid = current(*binding, "size");
        return {grid.width(), grid.height()};
    });

    // Sets the new table as the global screen, replacing any earlier one.
    lua_setglobal(L, "screen");
}

} // namespace screen_lua
