/*
 * Turns a completion template into the text to insert and a caret offset, then works out the line
 * and column where that caret lands; caret() reads only what expand() produced. Two helpers read,
 * from a line, the run of name characters ending at a column and the leading spaces and tabs.
 */
#include "core/editor/template_expansion.h"

#include <QRegularExpression>

namespace {

// Stands for the caret mark while the placeholders are rewritten; a noncharacter, removed from
// the template first so it can only come from the mark.
constexpr QChar MARK(0xFDD0);

} // namespace

TemplateExpansion TemplateExpansion::expand(const QString &template_text, const QString &indent)
{
    QString text = template_text;
    text.remove(MARK);
    if (text.contains(QLatin1Char('\n')))
        text.replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);

    // Only the first "$0" becomes the caret; any later ones are dropped by the next line.
    const qsizetype mark = text.indexOf(QStringLiteral("$0"));
    if (mark >= 0)
        text.replace(mark, 2, MARK);
    text.remove(QStringLiteral("$0"));

    // Numbered placeholders go first, since the named pattern would also match "${1:i}" and leave
    // "1:i".
    static const QRegularExpression numbered(QStringLiteral(R"(\$\{\d+:([^}]*)\})"));
    static const QRegularExpression named(QStringLiteral(R"(\$\{([^}]*)\})"));
    static const QRegularExpression tab_stop(QStringLiteral(R"(\$\d+)"));
    text.replace(numbered, QStringLiteral("\\1"));
    text.replace(named, QStringLiteral("\\1"));
    text.remove(tab_stop);

    TemplateExpansion out;
    // No pattern matches the mark, so it survives the rewrites; -1 here means the template had no
    // "$0".
    out.cursor = int(text.indexOf(MARK));
    if (out.cursor >= 0)
        text.remove(out.cursor, 1);
    out.text = text;
    return out;
}

void TemplateExpansion::caret(int line, int column, int *caret_line, int *caret_column) const
{
    // With "for i = 1, 10 do\n  \t" before the mark, at is 20 and the line feed is at 16, so the
    // column is 20 - 16 - 1 = 3.
    const int at = cursor >= 0 ? cursor : int(text.size());
    const QStringView before = QStringView(text).left(at);
    const int breaks = int(before.count(QLatin1Char('\n')));
    *caret_line = line + breaks;
    if (breaks == 0)
        *caret_column = column + at;
    else
        *caret_column = at - int(before.lastIndexOf(QLatin1Char('\n'))) - 1;
}

QString completion_prefix(const QString &line_text, int column)
{
    // The column is clamped into the line; for "  x = foo.ba" at column 12 the walk stops at the
    // space and returns "foo.ba".
    int start = qBound(0, column, int(line_text.size()));
    const int end = start;
    while (start > 0) {
        const QChar c = line_text.at(start - 1);
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') ||
              c == QLatin1Char(':')))
            break;
        --start;
    }
    return line_text.mid(start, end - start);
}

QString leading_whitespace(const QString &line_text)
{
    int n = 0;
    while (n < line_text.size() &&
           (line_text.at(n) == QLatin1Char(' ') || line_text.at(n) == QLatin1Char('\t')))
        ++n;
    return line_text.left(n);
}
