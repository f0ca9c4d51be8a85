#include "core/node_tree/node_selector.h"

#include "core/node_tree/node_code.h"
#include "core/node_tree/node_tree.h"

#include <lua.hpp>

#include <array>
#include <memory>

namespace node_selector {

namespace {

using Field = NodeSelector::Field;

// This order sets the candidate order, so a selector by text is tried before id, desc and type.
constexpr std::array<Field, 4> FIELDS = {Field::Text, Field::Id, Field::Desc, Field::Type};
// A selector is a handful of calls; anything running longer is not one.
constexpr int INSTRUCTION_LIMIT = 100000;

const char *method_of(Field field)
{
    switch (field) {
    case Field::Text:
        return "text";
    case Field::Id:
        return "id";
    case Field::Desc:
        return "desc";
    case Field::Type:
        return "type";
    }
    return "";
}

const QString &value_of(const NodeInfo &node, Field field)
{
    switch (field) {
    case Field::Text:
        return node.text;
    case Field::Id:
        return node.id;
    case Field::Desc:
        return node.desc;
    case Field::Type:
        break;
    }
    return node.type;
}

bool fits(const NodeInfo &node, const NodeSelector &selector)
{
    for (const NodeSelector::Criterion &c : selector.criteria) {
        // Every criterion must equal the node's field exactly, and a selector with no criteria
        // fits every node.
        if (value_of(node, c.field) != c.value)
            return false;
    }
    return true;
}

// The node API as far as a selector uses it: every call adds a step to a fresh query. Plain
// Lua, so the state needs no library.
const char STAND_IN[] = R"LUA(
local names = {"text", "id", "desc", "type", "index"}
local function query(steps)
  local q = {steps = steps}
  for n = 1, #names do
    local name = names[n]
    q[name] = function(self, value)
      local next_steps = {}
      for i = 1, #steps do next_steps[i] = steps[i] end
      next_steps[#steps + 1] = {name, value}
      return query(next_steps)
    end
  end
  return q
end
node = {app = function() return query({}) end}
)LUA";

void stop_runaway(lua_State *L, lua_Debug *)
{
    // The error unwinds to the lua_pcall in read_lua, which then returns no value.
    luaL_error(L, "selector runs too long");
}

struct StateCloser
{
    void operator()(lua_State *L) const { lua_close(L); }
};

// Reads the steps of the query on top of the stack.
std::optional<NodeSelector> steps_of(lua_State *L)
{
    // The code must evaluate to a query table. For example, "node.app()" alone gives an empty step
    // list and so a selector with no criteria.
    if (!lua_istable(L, -1))
        return std::nullopt;
    lua_getfield(L, -1, "steps");
    if (!lua_istable(L, -1))
        return std::nullopt;
    NodeSelector selector;
    const int count = int(lua_objlen(L, -1));
    for (int i = 1; i <= count; ++i) {
        // Each step is a two-element table holding the method name and its argument.
        lua_rawgeti(L, -1, i);
        if (!lua_istable(L, -1))
            return std::nullopt;
        lua_rawgeti(L, -1, 1);
        lua_rawgeti(L, -2, 2);
        const QByteArray name = lua_tostring(L, -2);
        if (name == "index") {
            // One index, last, a whole number from 1.
            const lua_Number n = lua_tonumber(L, -1);
            if (lua_type(L, -1) != LUA_TNUMBER || selector.index != 0 || i != count || n < 1 ||
                n > 1e9 || n != lua_Number(qint64(n)))
                return std::nullopt;
            selector.index = int(n);
        } else {
            if (lua_type(L, -1) != LUA_TSTRING)
                return std::nullopt;
            size_t length = 0;
            const char *bytes = lua_tolstring(L, -1, &length);
            const QString value = QString::fromUtf8(bytes, qsizetype(length));
            bool known = false;
            // Any name other than the four field methods or "index" makes the whole code
            // unreadable.
            for (Field field : FIELDS) {
                if (name == method_of(field)) {
                    selector.criteria.append({field, value});
                    known = true;
                }
            }
            if (!known)
                return std::nullopt;
        }
        // This pops the step, its name and its value, leaving the steps table on top for the next
        // iteration.
        lua_pop(L, 3);
    }
    return selector;
}

} // namespace

QString to_lua(const NodeSelector &selector)
{
    QString code = QStringLiteral("node.app()");
    for (const NodeSelector::Criterion &c : selector.criteria)
        code += QStringLiteral(":%1(%2)")
                    .arg(QLatin1String(method_of(c.field)), node_code::lua_literal(c.value));
    if (selector.index > 0)
        code += QStringLiteral(":index(%1)").arg(selector.index);
    return code;
}

QList<int> matches(const NodeTree &tree, const NodeSelector &selector)
{
    QList<int> found;
    for (int i = 0; i < tree.size(); ++i) {
        if (fits(tree.at(i), selector))
            found.append(i);
    }
    return found;
}

int target(const NodeTree &tree, const NodeSelector &selector)
{
    const QList<int> found = matches(tree, selector);
    if (selector.index > 0)
        return selector.index <= found.size() ? found.at(selector.index - 1) : -1;
    // Without an index, a selector must match exactly one node.
    return found.size() == 1 ? found.first() : -1;
}

std::optional<NodeSelector> read_lua(const QString &code)
{
    const std::unique_ptr<lua_State, StateCloser> state(luaL_newstate());
    lua_State *L = state.get();
    if (!L)
        return std::nullopt;
    if (luaL_loadbuffer(L, STAND_IN, sizeof STAND_IN - 1, "node") != 0 || lua_pcall(L, 0, 0, 0))
        return std::nullopt;
    // The "return" prefix makes the code's expression the chunk's single result, which steps_of
    // then reads from the top of the stack.
    const QByteArray chunk = "return " + code.toUtf8();
    if (luaL_loadbuffer(L, chunk.constData(), size_t(chunk.size()), "selector") != 0)
        return std::nullopt;
    // The hook fires after every INSTRUCTION_LIMIT instructions and raises an error, so a code
    // loop ends instead of hanging.
    lua_sethook(L, stop_runaway, LUA_MASKCOUNT, INSTRUCTION_LIMIT);
    if (lua_pcall(L, 0, 1, 0) != 0)
        return std::nullopt;
    return steps_of(L);
}

QString for_node(const NodeTree &tree, int index)
{
    if (index < 0 || index >= tree.size())
        return QString();
    const NodeInfo &node = tree.at(index);
    QList<Field> present;
    for (Field field : FIELDS) {
        if (!value_of(node, field).isEmpty())
            present.append(field);
    }
    QList<NodeSelector> candidates;
    for (Field field : present)
        candidates.append({{{field, value_of(node, field)}}, 0});
    for (qsizetype a = 0; a < present.size(); ++a) {
        for (qsizetype b = a + 1; b < present.size(); ++b)
            candidates.append({{{present.at(a), value_of(node, present.at(a))},
                                {present.at(b), value_of(node, present.at(b))}},
                               0});
    }
    // Always finds it: the node's place among the nodes of its type (or among all nodes when it
    // has no type).
    NodeSelector by_index;
    if (!node.type.isEmpty())
        by_index.criteria.append({Field::Type, node.type});
    // The node fits its own criteria, so indexOf finds it. For example, the third node of its type
    // gives index 3.
    by_index.index = int(matches(tree, by_index).indexOf(index)) + 1;
    candidates.append(by_index);

    for (const NodeSelector &candidate : candidates) {
        if (target(tree, candidate) != index)
            continue;
        const QString code = to_lua(candidate);
        const std::optional<NodeSelector> read = read_lua(code);
        // The candidate is returned only if its Lua text reads back to a selector that targets the
        // same node.
        if (read && target(tree, *read) == index)
            return code;
    }
    return QString();
}

} // namespace node_selector
