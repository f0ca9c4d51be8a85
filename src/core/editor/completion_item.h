#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One entry of the completion list: a keyword, a function, a library or one of its members, or a
// template. Library members carry the library name in their name ("string.format").
struct CompletionItem
{
    static const QString TYPE_KEYWORD;
    static const QString TYPE_FUNCTION;
    static const QString TYPE_METHOD;
    static const QString TYPE_MODULE;
    static const QString TYPE_VALUE;
    static const QString TYPE_SNIPPET;

    QString name;
    QString type = TYPE_FUNCTION;
    QString description;
    QString template_text; // non-empty exactly for templates
    QString args;
    QString returns;

    bool is_template() const { return !template_text.isEmpty(); }
    // Functions and methods are inserted with their argument list.
    bool is_callable() const { return type == TYPE_FUNCTION || type == TYPE_METHOD; }
    // "ƒ string.format(fmt, ...)", "⚡ fori", ...: icon(), a space and label().
    QString display_text() const;
    // The mark of the item's type: "⬤", "ƒ", "○", "▣", "⚡" or "●".
    QString icon() const;
    // The name, with the argument list for functions and methods.
    QString label() const;
    // What choosing the item inserts when it is not a template: the name, and for callables the
    // argument list in parentheses ("()" without arguments).
    QString insert_text() const;
};

Q_DECLARE_METATYPE(CompletionItem)

// The items whose lower-cased name starts with the lower-cased prefix, in their order; every
// item for an empty prefix.
QList<int> matching_completions(const QList<CompletionItem> &items, const QString &prefix);
