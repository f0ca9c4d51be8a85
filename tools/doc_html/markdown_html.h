#pragma once

#include <QList>
#include <QSet>
#include <QString>

// Turns the Markdown the project's documents are written in into HTML: headings, paragraphs,
// fenced code, bullet and numbered lists, pipe tables, block quotes and rules; inside text, code
// spans, links, images, strong and emphasis, backslash escapes. Raw HTML is shown as text.
namespace markdown_html {

struct Heading
{
    int level = 1;
    QString text; // plain text
    QString id;   // unique within the page
};

struct Fragment
{
    QString html;
    QList<Heading> headings;
};

// The id a heading gets: lower-cased, spaces to '-', punctuation dropped (the anchors that
// links like [Limits](#limits) name). `taken` holds the page's ids so far; a repeated id gets
// "-1", "-2", ... and is added.
QString heading_id(const QString &text, QSet<QString> *taken);

Fragment to_html(const QString &markdown, QSet<QString> *taken_ids);

// Text with &, <, > and " escaped.
QString escape(const QString &text);

// The inline part alone: code spans, links, emphasis, escapes.
QString inline_html(const QString &text);

} // namespace markdown_html
