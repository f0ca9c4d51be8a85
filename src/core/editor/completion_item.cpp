/*
 * Defines the type tags and how an item is shown and inserted. The type is compared as a plain
 * string, so "value" or any unknown type gets the "●" mark and its bare name. matching_completions
 * filters items by a case-insensitive name prefix.
 */
#include "core/editor/completion_item.h"

const QString CompletionItem::TYPE_KEYWORD = QStringLiteral("keyword");
const QString CompletionItem::TYPE_FUNCTION = QStringLiteral("function");
const QString CompletionItem::TYPE_METHOD = QStringLiteral("method");
const QString CompletionItem::TYPE_MODULE = QStringLiteral("module");
const QString CompletionItem::TYPE_VALUE = QStringLiteral("value");
const QString CompletionItem::TYPE_SNIPPET = QStringLiteral("snippet");

QString CompletionItem::display_text() const
{
    return icon() + QLatin1Char(' ') + label();
}

QString CompletionItem::icon() const
{
    if (type == TYPE_KEYWORD)
        return QStringLiteral("⬤");
    if (type == TYPE_FUNCTION)
        return QStringLiteral("ƒ");
    if (type == TYPE_METHOD)
        return QStringLiteral("○");
    if (type == TYPE_MODULE)
        return QStringLiteral("▣");
    if (type == TYPE_SNIPPET)
        return QStringLiteral("⚡");
    return QStringLiteral("●");
}

QString CompletionItem::label() const
{
    if (type == TYPE_FUNCTION || type == TYPE_METHOD)
        return name + QLatin1Char('(') + args + QLatin1Char(')');
    return name;
}

QString CompletionItem::insert_text() const
{
    if (!is_callable())
        return name;
    return name + QLatin1Char('(') + args + QLatin1Char(')');
}

QList<int> matching_completions(const QList<CompletionItem> &items, const QString &prefix)
{
    QList<int> matches;
    const QString lowered = prefix.toLower();
    // Returns indices rather than copies, so the caller can map a choice back into its own list;
    // an empty prefix matches every item.
    for (int i = 0; i < items.size(); ++i) {
        if (lowered.isEmpty() || items[i].name.startsWith(lowered, Qt::CaseInsensitive))
            matches.append(i);
    }
    return matches;
}
