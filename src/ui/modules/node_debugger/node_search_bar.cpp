/*
 * A search field with a match count sits above a QTreeWidget whose items are NodeTreeItems indexed
 * by node. Each edit runs the query through a NodeFilter. apply_to_items then hides and unhides
 * items, unfolds the ancestors of each match, and restores the user's folds once the query is
 * cleared. set_tree swaps in a new tree and reruns the current text, and step walks the matches
 * and emits each node index it lands on. An event filter on both the field and the tree turns
 * Ctrl+F, Return, Shift+Return and Escape into these actions.
 */
#include "ui/modules/node_debugger/node_search_bar.h"

#include "ui/modules/node_debugger/node_tree_item.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

// The filter goes on both widgets: the tree for Ctrl+F, the field for Return and Escape.
NodeSearchBar::NodeSearchBar(QTreeWidget *tree, QWidget *parent) : QWidget(parent), m_tree(tree)
{
    setObjectName(QStringLiteral("NodeSearchBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(6);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("NodeSearchField"));
    m_field->setPlaceholderText(QStringLiteral("搜索文本、描述、ID 或类型 (Ctrl+F)"));
    m_field->setClearButtonEnabled(true);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("NodeSearchCount"));
    row->addWidget(m_field, 1);
    row->addWidget(m_count);
    connect(m_field, &QLineEdit::textChanged, this, &NodeSearchBar::run);
    m_field->installEventFilter(this);
    m_tree->installEventFilter(this);
}

// The items are new, so every item is taken as shown, the old folds are forgotten and searching is
// off. If the kept query is active, apply_to_items then records the new tree's folds before it
// filters.
void NodeSearchBar::set_tree(const NodeTree &tree, const QList<NodeTreeItem *> &items)
{
    m_nodes = tree;
    m_items = items;
    m_hidden.assign(size_t(items.size()), false);
    m_expanded_before.clear();
    m_searching = false;
    m_position = -1;
    m_filter.set_tree(tree);
    m_filter.apply(m_field->text());
    apply_to_items();
    update_count();
}

// Each new query starts the walk over, so the count shows the total rather than a position.
void NodeSearchBar::run(const QString &query)
{
    m_filter.apply(query);
    m_position = -1;
    apply_to_items();
    update_count();
}

// The folds are recorded only as the search goes from inactive to active, so typing more
// characters never overwrites them with the search's own unfolds.
void NodeSearchBar::apply_to_items()
{
    const bool active = m_filter.is_active();
    if (active && !m_searching) {
        m_searching = true;
        for (NodeTreeItem *item : std::as_const(m_items)) {
            if (item->isExpanded())
                m_expanded_before.append(item);
        }
    }
    // Only the items whose state changes are told: the view relays itself out once, at its
    // next paint, however many there were.
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        // Item i stands for node i, so the filter's node index is the item index.
        const bool hide = !m_filter.shows(int(i));
        if (hide != m_hidden[size_t(i)]) {
            m_items.at(i)->setHidden(hide);
            m_hidden[size_t(i)] = hide;
        }
    }
    if (active && !m_items.isEmpty()) {
        // Telling the view a row's hidden state, even unchanged, makes it lay itself out once at
        // its next paint; the unfolds below are then only noted, not laid out one at a time
        // (which costs a relayout of everything below for each).
        m_tree->setRowHidden(0, QModelIndex(), m_hidden.front());
        // Every match is unfolded down to; each node above is looked at once.
        std::vector<bool> opened(size_t(m_items.size()), false);
        for (int index : m_filter.matches()) {
            // The walk climbs until the root (parent below zero) or an ancestor some earlier match
            // already opened, because everything above that one is open too. For example, two
            // siblings that match: the first opens the whole chain, and the second stops at once
            // at their shared parent.
            for (int p = m_nodes.at(index).parent; p >= 0 && !opened[size_t(p)];
                 p = m_nodes.at(p).parent) {
                opened[size_t(p)] = true;
                if (!m_items.at(p)->isExpanded())
                    m_items.at(p)->setExpanded(true);
            }
        }
    } else if (m_searching) {
        m_searching = false;
        // Collapsing everything drops the unfolds the search made; only the recorded folds are
        // reopened, and the current item is scrolled back into view.
        m_tree->collapseAll();
        if (!m_items.isEmpty())
            m_tree->setRowHidden(0, QModelIndex(), false);
        for (NodeTreeItem *item : std::as_const(m_expanded_before))
            item->setExpanded(true);
        m_expanded_before.clear();
        if (QTreeWidgetItem *current = m_tree->currentItem())
            m_tree->scrollToItem(current);
    }
}

// Nothing is shown with no query, a no-match text with zero matches, a total before the first
// step, and "position/total" after one: the third of five matches shows 3/5.
void NodeSearchBar::update_count()
{
    const qsizetype total = m_filter.matches().size();
    if (!m_filter.is_active())
        m_count->clear();
    else if (total == 0)
        m_count->setText(QStringLiteral("无匹配"));
    else if (m_position < 0)
        m_count->setText(QStringLiteral("%1 个匹配").arg(total));
    else
        m_count->setText(QStringLiteral("%1/%2").arg(m_position + 1).arg(total));
}

void NodeSearchBar::step(bool forward)
{
    const int total = int(m_filter.matches().size());
    if (total == 0)
        return;
    // The first step lands on the first match going forward or the last going back. Later steps
    // wrap: with 4 matches at position 0, going back gives (0 + 3) % 4 = 3.
    if (m_position < 0)
        m_position = forward ? 0 : total - 1;
    else
        m_position = (m_position + (forward ? 1 : total - 1)) % total;
    update_count();
    Q_EMIT match_chosen(m_filter.matches().at(m_position));
}

bool NodeSearchBar::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // A ShortcutOverride is accepted so the shortcut never fires; focus and selection change only
    // on the KeyPress that follows.
    if (watched == m_tree && key->matches(QKeySequence::Find)) {
        // Claimed before the window's own Ctrl+F can take it.
        event->accept();
        if (type == QEvent::KeyPress) {
            m_field->setFocus(Qt::ShortcutFocusReason);
            m_field->selectAll();
        }
        return true;
    }
    if (watched != m_field || type != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Shift reverses the direction.
        step(!(key->modifiers() & Qt::ShiftModifier));
        return true;
    }
    // With an empty field Escape is not consumed and goes on to other handlers.
    if (key->key() == Qt::Key_Escape && !m_field->text().isEmpty()) {
        m_field->clear();
        m_tree->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
