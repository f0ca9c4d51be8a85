/*
 * Converts the Markdown subset the guide uses into an HTML fragment plus a list of its headings.
 * to_html splits the text into lines and hands them to a BlockWriter, which walks them with one
 * cursor. Each block method consumes its lines and appends HTML, while block quotes and list items
 * gather their inner lines and run a nested BlockWriter on them. Inline text goes through
 * inline_html for escapes, code spans, links, images and emphasis. Each heading, nested ones
 * included, gets an id from heading_id, which records it in the caller's set so ids stay unique
 * across everything sharing that set.
 */
#include "markdown_html.h"

#include <QRegularExpression>
#include <QStringList>

#include <cctype>

namespace markdown_html {

namespace {

// Up to three spaces of indent, one to six '#', optional text and optional closing '#'s: "## Setup
// ##" gives level 2 and text "Setup", and a bare "#" is an empty h1.
const QRegularExpression
    HEADING(QStringLiteral("^ {0,3}(#{1,6})(?:[ \\t]+(.*?))?(?:[ \\t]+#+)?[ \\t]*$"));
// Three or more of one of '-', '*' or '_', with spaces allowed between them: "* * *" and "___"
// both match, but "-*-" does not.
const QRegularExpression RULE(QStringLiteral("^ {0,3}([-*_])(?:[ \\t]*\\1){2,}[ \\t]*$"));
// Three or more backticks or tildes; the rest of the line, which may not contain a backtick, is
// the info string.
const QRegularExpression FENCE(QStringLiteral("^ {0,3}(`{3,}|~{3,})[ \\t]*([^`]*)$"));
// Group 1 is the indent, group 2 the marker ("-", "*", "+" or up to nine digits followed by '.' or
// ')'), and group 3 the white space after it, which may be empty at the end of the line.
const QRegularExpression LIST_ITEM(QStringLiteral("^( {0,3})([-*+]|\\d{1,9}[.)])([ \\t]+|$)"));
// A delimiter row such as "| :-- | --: |": dashes with optional colons, split by pipes, with the
// outer pipes optional.
const QRegularExpression TABLE_SEPARATOR(
    QStringLiteral("^ {0,3}\\|?[ \\t]*:?-+:?[ \\t]*(\\|[ \\t]*:?-+:?[ \\t]*)*\\|?[ \\t]*$"));
// A '>' with one optional space; the match length is what quote strips.
const QRegularExpression QUOTE(QStringLiteral("^ {0,3}> ?"));

// What a backslash may escape ('|' and '<' are symbols to Unicode, not punctuation).
bool is_ascii_punct(QChar c)
{
    // The range check keeps non-ASCII values out of std::ispunct, whose argument must fit an
    // unsigned char.
    return c.unicode() < 128 && std::ispunct(c.unicode());
}

bool is_blank(const QString &line)
{
    return line.trimmed().isEmpty();
}

int indent_of(const QString &line)
{
    // Tabs advance to the next multiple of four: " \t" is 4 columns and "\t " is 5.
    int width = 0;
    for (const QChar c : line) {
        if (c == QLatin1Char(' '))
            ++width;
        else if (c == QLatin1Char('\t'))
            width += 4 - width % 4;
        else
            break;
    }
    return width;
}

// Drops up to `width` columns of leading white space.
QString dedent(const QString &line, int width)
{
    int column = 0;
    qsizetype i = 0;
    // A tab that crosses width is removed whole, so dedent("\tx", 2) returns "x".
    while (i < line.size() && column < width) {
        if (line[i] == QLatin1Char(' '))
            ++column;
        else if (line[i] == QLatin1Char('\t'))
            column += 4 - column % 4;
        else
            break;
        ++i;
    }
    return line.mid(i);
}

bool is_table_row(const QString &line)
{
    // Only a leading pipe marks a row, so each table row must start with '|'.
    return line.trimmed().startsWith(QLatin1Char('|'));
}

bool starts_block(const QString &line)
{
    // These lines end a paragraph or a list item's loose text; tables are checked separately
    // because they need the next line as well.
    return HEADING.match(line).hasMatch() || RULE.match(line).hasMatch() ||
           FENCE.match(line).hasMatch() || LIST_ITEM.match(line).hasMatch() ||
           QUOTE.match(line).hasMatch();
}

bool safe_url(const QString &url)
{
    // Only a scheme before ':' is judged: "javascript:..." is refused, while "#guide" and
    // "docs/a.md" have no scheme and pass.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch m = scheme.match(url);
    if (!m.hasMatch())
        return true; // relative, or an anchor on this page
    const QString name = m.captured(1).toLower();
    return name == QLatin1String("http") || name == QLatin1String("https") ||
           name == QLatin1String("mailto");
}

// A run of `count` backticks starting at `from`, not part of a longer run; -1 when none.
qsizetype find_backtick_run(const QString &text, qsizetype from, int count)
{
    // Runs of other lengths are skipped whole: for count 2 in "x`y``" the single backtick at 1 is
    // passed over and 3 is returned.
    qsizetype i = from;
    while (i < text.size()) {
        if (text[i] != QLatin1Char('`')) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && text[end] == QLatin1Char('`'))
            ++end;
        if (end - i == count)
            return i;
        i = end;
    }
    return -1;
}

// "[label](url)" at `open`: the label, the url and the index after ')'.
bool parse_link(const QString &text, qsizetype open, QString *label, QString *url, qsizetype *after)
{
    // Brackets nest, so "[a [b] c](u)" ends its label at the last ']'.
    int depth = 0;
    qsizetype close = -1;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash skips the next character, so an escaped ']' never closes the label.
        if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == QLatin1Char('`')) {
            qsizetype run = i;
            while (run < text.size() && text[run] == QLatin1Char('`'))
                ++run;
            const qsizetype end = find_backtick_run(text, run, int(run - i));
            if (end < 0)
                return false;
            // Lands on the last backtick of the closing run; the loop's increment steps past it.
            i = end + (run - i) - 1;
        } else if (c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(']') && --depth == 0) {
            close = i;
            break;
        }
    }
    // The ']' must be followed directly by '(' with nothing between.
    if (close < 0 || close + 1 >= text.size() || text[close + 1] != QLatin1Char('('))
        return false;
    // Parentheses inside the address pair up; the first unpaired ')' ends it.
    qsizetype end = -1;
    int parens = 0;
    // For "[a](x(1))" the inner '(' raises parens, its ')' brings it back to 0, and the next ')'
    // ends the address, giving url "x(1)".
    for (qsizetype i = close + 2; i < text.size() && end < 0; ++i) {
        if (text[i] == QLatin1Char('('))
            ++parens;
        else if (text[i] == QLatin1Char(')') && parens-- == 0)
            end = i;
    }
    if (end < 0)
        return false;
    *label = text.mid(open + 1, close - open - 1);
    *url = text.mid(close + 2, end - close - 2).trimmed();
    *after = end + 1;
    // An address with a space is refused, and inline_html then writes the '[' as plain text.
    return !url->contains(QLatin1Char(' '));
}

// '*' or "**" at `i` opens emphasis when followed by text; the matching closer follows text.
qsizetype find_closer(const QString &text, qsizetype from, const QString &marker)
{
    qsizetype i = from;
    while ((i = text.indexOf(marker, i)) >= 0) {
        // A closer must follow a non-space character and cannot sit at from, so emphasis is never
        // empty: for "*a b*" from 1 the closer is at 4.
        const bool after_text = i > from && !text[i - 1].isSpace();
        // For a single '*', a '*' directly followed by another '*' is skipped so that it is not
        // taken as the closer.
        const bool doubled =
            marker.size() == 1 && i + 1 < text.size() && text[i + 1] == QLatin1Char('*');
        if (after_text && !doubled)
            return i;
        i += marker.size();
    }
    return -1;
}

QString strip_tags(const QString &html)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = html;
    // "&amp;" is undone last so that "&amp;lt;" becomes the text "&lt;" and not '<'.
    text.remove(tag);
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

QStringList split_cells(const QString &row)
{
    // Outer pipes are removed, but a final escaped "\|" stays as content.
    QString line = row.trimmed();
    if (line.startsWith(QLatin1Char('|')))
        line.remove(0, 1);
    if (line.endsWith(QLatin1Char('|')) && !line.endsWith(QLatin1String("\\|")))
        line.chop(1);
    QStringList cells;
    QString cell;
    bool in_code = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // Outside code the backslash is kept so that inline_html later writes a literal '|';
        // inside a code span backslashes are not unescaped, so the bare pipe is stored instead.
        if (c == QLatin1Char('\\') && i + 1 < line.size() && line[i + 1] == QLatin1Char('|')) {
            // An escaped pipe stays in the cell, also inside a code span.
            cell += in_code ? QStringLiteral("|") : QStringLiteral("\\|");
            ++i;
            continue;
        }
        // Backticks toggle a code state so pipes inside a span do not split: "| a | `b|c` |" gives
        // the cells "a" and "`b|c`".
        if (c == QLatin1Char('`'))
            in_code = !in_code;
        if (c == QLatin1Char('|') && !in_code) {
            cells << cell.trimmed();
            cell.clear();
            continue;
        }
        cell += c;
    }
    cells << cell.trimmed();
    return cells;
}

class BlockWriter
{
public:
    // Holds a reference to the lines, which must outlive run; quote and list keep their nested
    // lines in locals for the length of that call.
    BlockWriter(const QStringList &lines, QSet<QString> *taken) : m_lines(lines), m_taken(taken) {}

    Fragment run()
    {
        // Each branch advances m_at, which is what ends the loop. The order settles overlaps: "- -
        // -" matches both RULE and LIST_ITEM and becomes a rule.
        while (m_at < m_lines.size()) {
            const QString &line = m_lines[m_at];
            if (is_blank(line))
                ++m_at;
            else if (FENCE.match(line).hasMatch())
                fence();
            else if (HEADING.match(line).hasMatch())
                heading();
            else if (RULE.match(line).hasMatch())
                rule();
            else if (is_table_start())
                table();
            else if (QUOTE.match(line).hasMatch())
                quote();
            else if (LIST_ITEM.match(line).hasMatch())
                list();
            else
                paragraph();
        }
        return m_out;
    }

private:
    void fence()
    {
        const QRegularExpressionMatch open = FENCE.match(m_lines[m_at]);
        const QString marker = open.captured(1);
        // Only the info string's first word names the language: "lua title" gives class
        // "language-lua".
        const QString language = open.captured(2).trimmed().section(QLatin1Char(' '), 0, 0);
        // Content lines lose as much indent as the opening fence had.
        const int indent = indent_of(m_lines[m_at]);
        QStringList code;
        ++m_at;
        while (m_at < m_lines.size()) {
            const QString trimmed = m_lines[m_at].trimmed();
            // A closing line holds only the marker's character and is at least as long, so ``` is
            // closed by ```` but not by ~~~ or "``` x"; without one the block runs to the end of
            // input.
            if (trimmed.startsWith(marker) && trimmed.count(marker[0]) == trimmed.size()) {
                ++m_at;
                break;
            }
            code << dedent(m_lines[m_at], indent);
            ++m_at;
        }
        QString tag = QStringLiteral("<pre><code");
        if (!language.isEmpty())
            tag += QStringLiteral(" class=\"language-%1\"").arg(escape(language));
        m_out.html += tag + QLatin1Char('>') + escape(code.join(QLatin1Char('\n'))) +
                      QStringLiteral("</code></pre>\n");
    }

    void heading()
    {
        const QRegularExpressionMatch m = HEADING.match(m_lines[m_at++]);
        // The id and the heading list use the text without tags: "## Use `tap()`" gets id
        // "use-tap", while the HTML keeps the code span.
        const int level = int(m.captured(1).size());
        const QString inner = inline_html(m.captured(2).trimmed());
        const QString text = strip_tags(inner);
        const QString id = heading_id(text, m_taken);
        m_out.headings.append({level, text, id});
        m_out.html += QStringLiteral("<h%1 id=\"%2\">%3</h%1>\n").arg(level).arg(id, inner);
    }

    void rule()
    {
        ++m_at;
        m_out.html += QStringLiteral("<hr>\n");
    }

    bool is_table_start() const
    {
        // A delimiter row must follow directly, so a lone '|' line falls through to the other
        // blocks.
        return is_table_row(m_lines[m_at]) && m_at + 1 < m_lines.size() &&
               TABLE_SEPARATOR.match(m_lines[m_at + 1]).hasMatch();
    }

    void table()
    {
        const QStringList header = split_cells(m_lines[m_at]);
        QStringList aligns;
        for (const QString &cell : split_cells(m_lines[m_at + 1])) {
            // ":-:" centres and "-:" right-aligns; left-aligned or plain columns get no style.
            const bool left = cell.startsWith(QLatin1Char(':'));
            const bool right = cell.endsWith(QLatin1Char(':'));
            aligns << (left && right ? QStringLiteral(" style=\"text-align:center\"")
                       : right       ? QStringLiteral(" style=\"text-align:right\"")
                                     : QString());
        }
        m_at += 2;
        const auto row = [&](const QStringList &cells, const QString &tag) {
            QString html = QStringLiteral("<tr>");
            // Rows are cut or padded to the header's width: missing cells come out empty and extra
            // ones are dropped.
            for (qsizetype i = 0; i < header.size(); ++i) {
                const QString align = i < aligns.size() ? aligns[i] : QString();
                const QString cell = i < cells.size() ? inline_html(cells[i]) : QString();
                html += QStringLiteral("<%1%2>%3</%1>").arg(tag, align, cell);
            }
            return html + QStringLiteral("</tr>\n");
        };
        m_out.html += QStringLiteral("<table>\n<thead>\n") + row(header, QStringLiteral("th")) +
                      QStringLiteral("</thead>\n<tbody>\n");
        // Body rows continue while lines begin with '|'.
        while (m_at < m_lines.size() && is_table_row(m_lines[m_at]))
            m_out.html += row(split_cells(m_lines[m_at++]), QStringLiteral("td"));
        m_out.html += QStringLiteral("</tbody>\n</table>\n");
    }

    void quote()
    {
        QStringList inner;
        // A quote ends at a blank line; lines inside it without '>' are kept as they are.
        while (m_at < m_lines.size() && !is_blank(m_lines[m_at])) {
            QString line = m_lines[m_at];
            const QRegularExpressionMatch m = QUOTE.match(line);
            if (m.hasMatch())
                line = line.mid(m.capturedLength());
            inner << line;
            ++m_at;
        }
        // The nested writer shares m_taken, and its headings are appended so they reach the page's
        // contents too.
        const Fragment nested = BlockWriter(inner, m_taken).run();
        m_out.html +=
            QStringLiteral("<blockquote>\n") + nested.html + QStringLiteral("</blockquote>\n");
        m_out.headings += nested.headings;
    }

    void list()
    {
        const QRegularExpressionMatch first = LIST_ITEM.match(m_lines[m_at]);
        // "3." gives an ordered list with start="3"; a list starting at 1 omits the attribute.
        const bool ordered = first.captured(2).at(0).isDigit();
        const int base = int(first.captured(1).size());
        QString tag = ordered ? QStringLiteral("ol") : QStringLiteral("ul");
        QString open = QLatin1Char('<') + tag;
        if (ordered) {
            const int start = first.captured(2).chopped(1).toInt();
            if (start != 1)
                open += QStringLiteral(" start=\"%1\"").arg(start);
        }
        m_out.html += open + QStringLiteral(">\n");
        while (m_at < m_lines.size()) {
            const QRegularExpressionMatch item = LIST_ITEM.match(m_lines[m_at]);
            // Only items at the same indent and of the same kind continue this list. '-' and '*'
            // items mix, but a switch to "1." ends the list and run starts a new one.
            if (!item.hasMatch() || int(item.captured(1).size()) != base ||
                item.captured(2).at(0).isDigit() != ordered)
                break;
            // The column where the item's text starts, e.g. 2 for "- a" and 3 for "1. a".
            const int content = int(item.capturedLength());
            QStringList body{m_lines[m_at].mid(content)};
            ++m_at;
            bool loose = false;
            while (m_at < m_lines.size()) {
                const QString &line = m_lines[m_at];
                if (is_blank(line)) {
                    // A blank line continues the item only when indented text follows.
                    if (m_at + 1 < m_lines.size() && !is_blank(m_lines[m_at + 1]) &&
                        indent_of(m_lines[m_at + 1]) > base) {
                        loose = true;
                        body << QString();
                        ++m_at;
                        continue;
                    }
                    break;
                }
                const QRegularExpressionMatch sibling = LIST_ITEM.match(line);
                // A marker at or left of base is the next sibling or ends the list; a deeper one
                // stays in the body and becomes a nested list.
                if (sibling.hasMatch() && int(sibling.captured(1).size()) <= base)
                    break;
                // Any other block start ends the item unless it is indented past base.
                if (indent_of(line) <= base && starts_block(line))
                    break;
                // Continuation lines lose at most content columns: under "- a", the line "  - b"
                // becomes "- b", a nested list.
                body << dedent(line, qMin(content, indent_of(line)));
                ++m_at;
            }
            const Fragment nested = BlockWriter(body, m_taken).run();
            QString html = nested.html.trimmed();
            // A tight item's only paragraph is written without <p>.
            if (!loose && html.startsWith(QLatin1String("<p>")) &&
                html.indexOf(QLatin1String("<p>"), 1) < 0) {
                const qsizetype end = html.indexOf(QLatin1String("</p>"));
                html = html.mid(3, end - 3) + html.mid(end + 4);
            }
            m_out.html += QStringLiteral("<li>") + html + QStringLiteral("</li>\n");
            m_out.headings += nested.headings;
        }
        m_out.html += QStringLiteral("</%1>\n").arg(tag);
    }

    void paragraph()
    {
        // Lines are trimmed and joined with newlines, so soft breaks stay in the text.
        QStringList text{m_lines[m_at++].trimmed()};
        // is_table_start reads the line at m_at, which here is the next one, so a table directly
        // below text starts its own block.
        while (m_at < m_lines.size() && !is_blank(m_lines[m_at]) && !starts_block(m_lines[m_at]) &&
               !is_table_start())
            text << m_lines[m_at++].trimmed();
        m_out.html += QStringLiteral("<p>") + inline_html(text.join(QLatin1Char('\n'))) +
                      QStringLiteral("</p>\n");
    }

    const QStringList &m_lines;
    QSet<QString> *m_taken;
    qsizetype m_at = 0;
    Fragment m_out;
};

} // namespace

QString escape(const QString &text)
{
    // Qt escapes '<', '>', '&' and '"', the four entities strip_tags undoes.
    return text.toHtmlEscaped();
}

QString inline_html(const QString &text)
{
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // "\*" writes a literal '*'; a backslash before a letter or a non-ASCII character is
        // written as is.
        if (c == QLatin1Char('\\') && i + 1 < text.size() && is_ascii_punct(text[i + 1])) {
            out += escape(text.mid(i + 1, 1));
            i += 2;
            continue;
        }
        if (c == QLatin1Char('`')) {
            qsizetype run = i;
            while (run < text.size() && text[run] == QLatin1Char('`'))
                ++run;
            const int count = int(run - i);
            const qsizetype close = find_backtick_run(text, run, count);
            // An unmatched run is written as plain backticks, and scanning goes on after it.
            if (close < 0) {
                out += text.mid(i, count);
                i = run;
                continue;
            }
            QString code = text.mid(run, close - run);
            // Line breaks become spaces, and one space is cut from each end when both ends have
            // one, so "`` `x` ``" shows `x`.
            code.replace(QLatin1Char('\n'), QLatin1Char(' '));
            if (code.size() > 2 && code.startsWith(QLatin1Char(' ')) &&
                code.endsWith(QLatin1Char(' ')))
                code = code.mid(1, code.size() - 2);
            out += QStringLiteral("<code>") + escape(code) + QStringLiteral("</code>");
            i = close + count;
            continue;
        }
        // '!' starts an image only when '[' follows it.
        const bool image =
            c == QLatin1Char('!') && i + 1 < text.size() && text[i + 1] == QLatin1Char('[');
        if (c == QLatin1Char('[') || image) {
            QString label;
            QString url;
            qsizetype after = 0;
            if (parse_link(text, image ? i + 1 : i, &label, &url, &after)) {
                // An unsafe address keeps the label text but drops the link or image.
                if (!safe_url(url))
                    out += inline_html(label);
                else if (image)
                    out += QStringLiteral("<img src=\"%1\" alt=\"%2\">")
                               .arg(escape(url), escape(strip_tags(inline_html(label))));
                else
                    out += QStringLiteral("<a href=\"%1\">%2</a>")
                               .arg(escape(url), inline_html(label));
                i = after;
                continue;
            }
        }
        if (c == QLatin1Char('*')) {
            // "**" is tried before '*'.
            const bool strong = text.mid(i, 2) == QLatin1String("**");
            const QString marker = strong ? QStringLiteral("**") : QStringLiteral("*");
            const qsizetype start = i + marker.size();
            // The opener must be followed by a non-space and a closer must be found; otherwise the
            // '*' is written as text, so "a * b" stays as it is.
            if (start < text.size() && !text[start].isSpace()) {
                const qsizetype close = find_closer(text, start, marker);
                if (close > start) {
                    const QString tag = strong ? QStringLiteral("strong") : QStringLiteral("em");
                    out += QStringLiteral("<%1>%2</%1>")
                               .arg(tag, inline_html(text.mid(start, close - start)));
                    i = close + marker.size();
                    continue;
                }
            }
        }
        // Anything else is escaped one character at a time.
        out += escape(text.mid(i, 1));
        ++i;
    }
    return out;
}

QString heading_id(const QString &text, QSet<QString> *taken)
{
    QString id;
    // Lower-case letters, digits, '-' and '_' stay, spaces become '-', and anything else is
    // dropped: "Use tap()" gives "use-tap".
    for (const QChar c : text.toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            id += c;
        else if (c == QLatin1Char(' '))
            id += QLatin1Char('-');
    }
    // A heading with none of those characters, such as "!!!", gets "section".
    if (id.isEmpty())
        id = QStringLiteral("section");
    QString unique = id;
    // Taken ids get a counter: a second "setup" becomes "setup-1", and a third "setup-2".
    for (int n = 1; taken->contains(unique); ++n)
        unique = id + QLatin1Char('-') + QString::number(n);
    taken->insert(unique);
    return unique;
}

Fragment to_html(const QString &markdown, QSet<QString> *taken_ids)
{
    // Splitting on '\n' and cutting a trailing '\r' accepts both LF and CRLF text.
    QStringList lines = markdown.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return BlockWriter(lines, taken_ids).run();
}

} // namespace markdown_html
