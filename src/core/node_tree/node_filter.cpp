/*
 * Searches the node tree. apply folds the query and either rescans all nodes or only the previous
 * matches. Each match marks itself and the nodes above it as shown. set_tree resets the filter,
 * and the folded texts are built lazily by the first query that needs them.
 */
#include "core/node_tree/node_filter.h"

namespace {

// This character is what keeps the four folded fields apart, so a query cannot match across two of
// them.
constexpr QChar SEPARATOR(0x1F);

} // namespace

void NodeFilter::set_tree(const NodeTree &tree)
{
    m_tree = tree;
    m_folded.clear();
    m_query.clear();
    m_matches.clear();
    // One flag per node, all cleared, so shows() can index any node of the new tree.
    m_shown.assign(size_t(tree.size()), false);
}

void NodeFilter::fold()
{
    m_folded.reserve(m_tree.size());
    for (const NodeInfo &node : m_tree.nodes())
        m_folded.append((node.text + SEPARATOR + node.desc + SEPARATOR + node.id + SEPARATOR +
                         node.type)
                            .toCaseFolded());
}

void NodeFilter::apply(const QString &query)
{
    QString folded = query.trimmed().toCaseFolded();
    // The separator cannot be typed, but it can be pasted; it would match across fields.
    folded.remove(SEPARATOR);
    if (folded == m_query)
        return;
    // A query that contains the previous one can only match nodes the previous one matched. For
    // example, after "ok", typing "okay" rescans only the "ok" matches.
    const bool narrower = !m_query.isEmpty() && folded.contains(m_query);
    const QList<int> candidates = narrower ? m_matches : QList<int>();
    m_query = folded;
    m_matches.clear();
    std::fill(m_shown.begin(), m_shown.end(), false);
    if (m_query.isEmpty())
        return;
    // Folding is done once per tree, on the first non-empty query.
    if (m_folded.size() != m_tree.size())
        fold();

    auto take = [this](int index) {
        // The test is a plain substring check on the folded fields.
        if (!m_folded.at(index).contains(m_query))
            return;
        m_matches.append(index);
        // Up to the first node already shown: everything above that one is shown too.
        for (int i = index; i >= 0 && !m_shown[size_t(i)]; i = m_tree.at(i).parent)
            m_shown[size_t(i)] = true;
    };
    if (narrower) {
        for (int index : candidates)
            take(index);
    } else {
        for (int index = 0; index < m_tree.size(); ++index)
            take(index);
    }
}
