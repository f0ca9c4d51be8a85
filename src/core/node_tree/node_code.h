#pragma once

#include <QString>

class NodeTree;
struct NodeInfo;

// The Lua the node debugger sends to the device and the lines it generates for scripts.
namespace node_code {

// The generator's templates, in the order the chooser lists them.
enum class Template
{
    Tap,        // "点击"
    QueryClick, // "查询点击"
    WaitExists, // "等待出现"
    ScrollFind, // "滚动查找"
    Selector,   // "选择器"
};

// The chooser's texts, in the order of Template.
QStringList template_names();

// The text as a Lua double-quoted string literal, backslash, quotes and every control character
// escaped.
QString lua_literal(const QString &text);

// The generated code for a node, or the hint when there is none. The selector needs the tree
// (the overload below); here it reads as the hint.
QString generate(Template kind, const NodeInfo *node);
// The generated code for the node at `index` of the tree (-1 for none).
QString generate(Template kind, const NodeTree &tree, int index);

// The chunks of the node actions.
QString tap_chunk(const NodeInfo &node);
QString long_tap_chunk(const NodeInfo &node);
QString scroll_chunk(bool up);
QString input_chunk(const QString &text);
inline const QString BACK_CHUNK = QStringLiteral("node.back()");
inline const QString HOME_CHUNK = QStringLiteral("node.home()");
inline const QString RECENTS_CHUNK = QStringLiteral("node.recents()");

// Where the tree chunk writes the tree on the device.
inline const QString TREE_FILE = QStringLiteral("/data/local/tmp/node_tree.json");

// The chunk that writes the device's UI tree (to depth 15) as JSON into TREE_FILE.
QString tree_chunk();

} // namespace node_code
