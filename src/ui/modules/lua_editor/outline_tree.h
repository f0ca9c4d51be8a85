#pragma once

#include "core/outline/code_symbol.h"

#include <QList>

class QTreeWidget;

// Fills the outline tree: up to three groups ("📦 模块引用", "📝 函数", "📋 表/变量"), each
// present only with entries and expanded when it appears; every entry holds its 1-based line in
// Qt::UserRole, a group none.
namespace outline_tree {

// Brings the tree to the outline of `symbols` with as few item changes as it can: entries kept
// in place where names stay, only the changed run of each group replaced, and line numbers moved
// without touching the items' display (typing a line break above a large outline renumbers it
// without rebuilding it). A group the user collapsed stays collapsed.
void apply(QTreeWidget *tree, const QList<CodeSymbol> &symbols);

} // namespace outline_tree
