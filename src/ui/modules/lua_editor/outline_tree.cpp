/*
 * Brings the outline tree's three groups (modules, functions, tables) in step with a symbol list,
 * editing existing items instead of rebuilding them. apply sorts the symbols into the groups,
 * dropping local and global variables. It looks for each group by title at the position it should
 * hold and creates, updates or deletes it. update_children compares a group's children with the
 * new entries by displayed text and replaces only the run between the matching start and end. It
 * then rewrites every child's line number.
 */
#include "ui/modules/lua_editor/outline_tree.h"

#include <QTreeWidget>

#include <array>

namespace outline_tree {

namespace {

// An entry whose line answers Qt::UserRole: renumbering it tells no view, since no view shows it.
class EntryItem : public QTreeWidgetItem
{
public:
    EntryItem(const QString &text, int line)
        : QTreeWidgetItem(QStringList{text}, UserType), m_line(line)
    {
    }

    // Sets the member only, with no change notice, since the line is never displayed.
    void set_line(int line) { m_line = line; }

    QVariant data(int column, int role) const override
    {
        if (role == Qt::UserRole)
            return m_line;
        return QTreeWidgetItem::data(column, role);
    }

private:
    int m_line;
};

struct Entry
{
    QString text;
    int line;
};

// Past this many changed entries in a group, taking all children out and putting the new list
// back is cheaper than removing them one by one.
constexpr qsizetype BULK = 64;

void update_children(QTreeWidgetItem *group, const QList<Entry> &entries)
{
    const qsizetype old_n = group->childCount();
    const qsizetype new_n = entries.size();
    // Counts the leading entries whose text is unchanged.
    qsizetype prefix = 0;
    while (prefix < qMin(old_n, new_n) &&
           group->child(int(prefix))->text(0) == entries[prefix].text)
        ++prefix;
    // Bounded by what the prefix leaves, so the two matched runs never overlap. For example, old
    // [a, b, c] and new [a, x, c] give a prefix of 1, a suffix of 1, one item removed and one
    // fresh item [x].
    qsizetype suffix = 0;
    while (suffix < qMin(old_n, new_n) - prefix &&
           group->child(int(old_n - 1 - suffix))->text(0) == entries[new_n - 1 - suffix].text)
        ++suffix;

    QList<QTreeWidgetItem *> fresh;
    for (qsizetype i = prefix; i < new_n - suffix; ++i)
        fresh << new EntryItem(entries[i].text, entries[i].line);
    const qsizetype removed = old_n - suffix - prefix;
    // Takes every child out, deletes the replaced run, splices the fresh items into its place and
    // puts the whole list back in one call.
    if (removed > BULK) {
        QList<QTreeWidgetItem *> children = group->takeChildren();
        qDeleteAll(children.begin() + prefix, children.begin() + prefix + removed);
        children.remove(prefix, removed);
        children.insert(prefix, fresh.size(), nullptr);
        std::copy(fresh.begin(), fresh.end(), children.begin() + prefix);
        group->addChildren(children);
    } else {
        for (qsizetype i = 0; i < removed; ++i)
            delete group->takeChild(int(prefix));
        group->insertChildren(int(prefix), fresh);
    }
    // Kept items get their line rewritten too, since an entry whose name stayed may have moved.
    // The cast relies on every child of a group being an EntryItem, which is how this function
    // creates them.
    for (qsizetype i = 0; i < new_n; ++i)
        static_cast<EntryItem *>(group->child(int(i)))->set_line(entries[i].line);
}

} // namespace

void apply(QTreeWidget *tree, const QList<CodeSymbol> &symbols)
{
    static const std::array<QString, 3> titles = {
        QStringLiteral("📦 模块引用"), QStringLiteral("📝 函数"), QStringLiteral("📋 表/变量")};
    std::array<QList<Entry>, 3> groups;
    for (const CodeSymbol &s : symbols) {
        switch (s.type) {
        case SymbolType::MODULE:
            groups[0] << Entry{QStringLiteral("  ") + s.name, s.line};
            break;
        case SymbolType::FUNCTION:
            groups[1] << Entry{QStringLiteral("🌐 ") + s.name, s.line};
            break;
        case SymbolType::LOCAL_FUNCTION:
            groups[1] << Entry{QStringLiteral("🔒 ") + s.name, s.line};
            break;
        case SymbolType::TABLE:
            groups[2] << Entry{QStringLiteral("  ") + s.name, s.line};
            break;
        case SymbolType::LOCAL_VAR:
        case SymbolType::GLOBAL_VAR:
            break;
        }
    }

    int position = 0;
    for (size_t g = 0; g < titles.size(); ++g) {
        // A group is reused only if the item at the expected position carries its title; otherwise
        // a new group is inserted there.
        QTreeWidgetItem *group = position < tree->topLevelItemCount() &&
                                         tree->topLevelItem(position)->text(0) == titles[g]
                                     ? tree->topLevelItem(position)
                                     : nullptr;
        if (groups[g].isEmpty()) {
            // Deleting a null group does nothing, so an absent empty group is simply skipped.
            delete group;
            continue;
        }
        if (!group) {
            group = new QTreeWidgetItem(QStringList{titles[g]});
            tree->insertTopLevelItem(position, group);
            update_children(group, groups[g]);
            // Only a newly created group is expanded, so an existing group keeps its collapsed or
            // expanded state.
            group->setExpanded(true);
        } else {
            update_children(group, groups[g]);
        }
        // The position advances only for groups that are present, so the next group is looked for
        // right after this one.
        ++position;
    }
}

} // namespace outline_tree
