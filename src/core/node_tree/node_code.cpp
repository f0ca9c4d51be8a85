/*
 * Builds the Lua text that the node debugger uses. It produces per-node code for the five
 * templates, single-action chunks, and the chunk that dumps the device's UI tree to a file.
 * lua_literal is what every generated string literal goes through. It adds decimal escapes for the
 * control characters that the shared Lua escaping leaves alone. The selector template alone needs
 * the whole tree, which it hands to node_selector.
 */
#include "core/node_tree/node_code.h"

#include "core/lua_api/string_helpers.h"
#include "core/node_tree/node_info.h"
#include "core/node_tree/node_selector.h"
#include "core/node_tree/node_tree.h"

#include <QStringList>

namespace node_code {

namespace {

// This hint is returned for the selector template when no selector picks out the node alone, and
// when that template is asked for without a tree.
const QString NO_SELECTOR = QStringLiteral("-- 找不到唯一选中此节点的选择器");

QString tap_line(const NodeInfo &node)
{
    // It taps at the node's centre, found with rounding down; a node without bounds gives (0, 0).
    return QStringLiteral("node.tap(%1, %2)").arg(node.centre_x()).arg(node.centre_y());
}

QString by_text(const QString &text)
{
    return QStringLiteral("node.app():text(%1)").arg(lua_literal(text));
}

QString scroll_find(const QString &text)
{
    const QString query = by_text(text);
    // The generated loop checks up to ten times for the text, clicking and stopping once it
    // exists, and otherwise scrolls down and sleeps 500 between tries.
    return QStringList{QStringLiteral("for i=1,10 do"),
                       QStringLiteral("  if %1:exists() then").arg(query),
                       QStringLiteral("    %1:tryClick()").arg(query),
                       QStringLiteral("    break"),
                       QStringLiteral("  end"),
                       QStringLiteral("  node.app():scrollable():tryScroll(\"down\")"),
                       QStringLiteral("  sleep(500)"),
                       QStringLiteral("end")}
        .join(QLatin1Char('\n'));
}

} // namespace

QStringList template_names()
{
    return {QStringLiteral("点击"), QStringLiteral("查询点击"), QStringLiteral("等待出现"),
            QStringLiteral("滚动查找"), QStringLiteral("选择器")};
}

QString lua_literal(const QString &text)
{
    const QString escaped = string_helpers::escape_lua_string(text);
    QString out;
    out.reserve(escaped.size() + 2);
    out += QLatin1Char('"');
    for (const QChar ch : escaped) {
        // The shared escaping leaves the rarer control characters as they are; a decimal escape
        // of three digits cannot run into a digit that follows.
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            out += QStringLiteral("\\%1").arg(ch.unicode(), 3, 10, QLatin1Char('0'));
        else
            out += ch;
    }
    out += QLatin1Char('"');
    return out;
}

QString generate(Template kind, const NodeInfo *node)
{
    // Without a node, every template returns a hint comment instead of code.
    if (!node)
        return QStringLiteral("-- 请先选择节点");
    const QString &text = node->text;
    switch (kind) {
    case Template::Tap:
        return tap_line(*node);
    case Template::QueryClick:
        // A node without text falls back to tapping its coordinates.
        return text.isEmpty() ? tap_line(*node) : by_text(text) + QStringLiteral(":tryClick()");
    case Template::WaitExists:
        return text.isEmpty() ? QStringLiteral("-- 需要文本")
                              : by_text(text) + QStringLiteral(":timeout(5000):exists()");
    case Template::ScrollFind:
        return text.isEmpty() ? QStringLiteral("-- 需要文本") : scroll_find(text);
    case Template::Selector:
        // With only a node there is no tree to search, so this template can only give the hint.
        break;
    }
    return NO_SELECTOR;
}

QString generate(Template kind, const NodeTree &tree, int index)
{
    // An index outside the tree, such as -1, counts as no node and yields the "select a node
    // first" hint.
    const NodeInfo *node = index >= 0 && index < tree.size() ? &tree.at(index) : nullptr;
    if (kind != Template::Selector || !node)
        return generate(kind, node);
    const QString selector = node_selector::for_node(tree, index);
    // An empty result from for_node means no candidate picked out the node both directly and after
    // the Lua round trip.
    return selector.isEmpty() ? NO_SELECTOR : selector;
}

QString tap_chunk(const NodeInfo &node)
{
    return tap_line(node);
}

QString long_tap_chunk(const NodeInfo &node)
{
    return QStringLiteral("node.longTap(%1, %2, 500)").arg(node.centre_x()).arg(node.centre_y());
}

QString scroll_chunk(bool up)
{
    return QStringLiteral("node.app():scrollable():tryScroll(\"%1\")")
        .arg(up ? QLatin1String("up") : QLatin1String("down"));
}

QString input_chunk(const QString &text)
{
    return QStringLiteral("node.app():editable():tryInput(%1)").arg(lua_literal(text));
}

QString tree_chunk()
{
    // The chunk reports its outcome by printing a status word: ROOT_NIL, TREE_NIL, JSON_FAIL with
    // the error, WRITE_FAIL, or OK with the JSON length. The only placeholder is %1, which is
    // filled with TREE_FILE.
    return QStringLiteral(R"LUA(local cjson = require("cjson")
local function dump(el, depth)
  if el == nil or not el:isValid() or depth > 15 then return nil end
  local t = {
    text = el.text or "", desc = el.desc or "", id = el.id or "", type = el.type or "",
    bounds = el.bounds, clickable = el.clickable, scrollable = el.scrollable, children = {}
  }
  for _, child in ipairs(el:children() or {}) do
    local c = dump(child, depth + 1)
    if c ~= nil then table.insert(t.children, c) end
  end
  return t
end
local root = node.app()
if root == nil then print("ROOT_NIL") return end
local tree = dump(root, 0)
if tree == nil then print("TREE_NIL") return end
local ok, json = pcall(cjson.encode, tree)
if not ok then print("JSON_FAIL:" .. tostring(json)) return end
local f = io.open("%1", "w")
if f == nil then print("WRITE_FAIL") return end
f:write(json)
f:close()
print("OK:" .. #json)
)LUA")
        .arg(TREE_FILE);
}

} // namespace node_code
