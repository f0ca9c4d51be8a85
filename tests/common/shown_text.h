#pragma once

#include <QLabel>
#include <QString>
#include <QTextDocument>

// What a user reads of a text Qt shows: markup is rendered, so "<b>x</b>" reads "x" unless the
// text was given as plain text (or escaped).
namespace shown_text {

inline QString rendered(const QString &text, Qt::TextFormat format = Qt::AutoText)
{
    const bool rich = format == Qt::RichText ||
                      ((format == Qt::AutoText || format == Qt::MarkdownText) &&
                       Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// A tooltip is read as markup whenever it looks like markup.
inline QString tooltip(const QString &text)
{
    return rendered(text);
}

inline QString label(const QLabel *label)
{
    return rendered(label->text(), label->textFormat());
}

} // namespace shown_text
