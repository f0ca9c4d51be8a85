/*
 * Turns the editor's completion data, a JSON object, into an HTML fragment of headings and tables
 * for the help page. to_html parses the bytes, then a Writer appends four parts in a fixed order:
 * device libraries, Lua builtins, standard libraries and snippets. Writer keeps the growing
 * Fragment and a pointer to the caller's set of taken anchor ids, so each heading id it makes is
 * unique across everything sharing that set. Library order comes from JsonKeyOrder built over the
 * raw bytes, because QJsonObject's own keys come back sorted.
 */
#include "api_reference.h"

#include "core/editor/json_key_order.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace api_reference {

namespace {

using markdown_html::escape;

struct Writer
{
    // The caller's set, which help_page also passes to the guide's conversion; heading adds each
    // id it hands out.
    QSet<QString> *taken;
    markdown_html::Fragment out;

    void heading(int level, const QString &text)
    {
        // The "ref-" prefix keeps reference ids apart from the guide's: a library named string
        // gets "ref-string", or "ref-string-1" if that is taken.
        const QString id = markdown_html::heading_id(QStringLiteral("ref-") + text, taken);
        out.headings.append({level, text, id});
        out.html += QStringLiteral("<h%1 id=\"%2\">%3</h%1>\n").arg(level).arg(id, escape(text));
    }

    // Written only when there is a row.
    void table(const QStringList &headers, const QString &rows)
    {
        // Headings are written whether or not rows follow, so a library with no named entries
        // shows a heading and no table.
        if (rows.isEmpty())
            return;
        out.html += QStringLiteral("<table class=\"api\">\n<thead><tr><th>") +
                    headers.join(QStringLiteral("</th><th>")) +
                    QStringLiteral("</th></tr></thead>\n<tbody>\n") + rows +
                    QStringLiteral("</tbody>\n</table>\n");
    }

    // One row per entry with a name; `prefix` is the library ("string.") or empty.
    void entries(const QJsonValue &list, const QString &prefix)
    {
        const QJsonArray array = list.toArray();
        QString rows;
        for (const QJsonValue &value : array) {
            const QJsonObject entry = value.toObject();
            QString name = entry.value(QLatin1String("name")).toString();
            if (name.isEmpty())
                continue;
            const QString type = entry.value(QLatin1String("type")).toString();
            const QString args = entry.value(QLatin1String("args")).toString();
            // A method of an object (":text") is written after its object, not the library.
            QString call = name.startsWith(QLatin1Char(':')) ? name : prefix + name;
            if (type != QLatin1String("value") &&
                (entry.contains(QLatin1String("args")) || type == QLatin1String("function") ||
                 type == QLatin1String("method")))
                call += QLatin1Char('(') + args + QLatin1Char(')');
            // Every field is escaped before it goes into the row; a missing returns or description
            // gives an empty cell.
            rows += QStringLiteral("<tr><td><code>%1</code></td><td>%2</td><td>%3</td></tr>\n")
                        .arg(escape(call), escape(entry.value(QLatin1String("returns")).toString()),
                             escape(entry.value(QLatin1String("description")).toString()));
        }
        table({QStringLiteral("调用"), QStringLiteral("返回"), QStringLiteral("说明")}, rows);
    }

    void libraries(const QJsonObject &section, const QStringList &order, bool device)
    {
        // Names come in file order. In the device section, a name with no object there yields an
        // empty object, has no "lib" type and is skipped; among the standard libraries it still
        // gets a heading.
        for (const QString &name : order) {
            // The editor keeps such entries to itself.
            if (device && name.startsWith(QLatin1Char('_')))
                continue;
            const QJsonObject lib = section.value(name).toObject();
            // Device globals have no library prefix, so their calls are written bare under their
            // own heading.
            if (device && name == QLatin1String("globals")) {
                heading(3, QStringLiteral("全局函数"));
                entries(lib.value(QLatin1String("childs")), QString());
                continue;
            }
            // Other device entries are listed only when typed as a library; the standard libraries
            // are all listed.
            if (device && lib.value(QLatin1String("type")).toString() != QLatin1String("lib"))
                continue;
            heading(3, name);
            entries(lib.value(QLatin1String("childs")), name + QLatin1Char('.'));
        }
    }

    void snippets(const QJsonValue &list)
    {
        QString rows;
        for (const QJsonValue &value : list.toArray()) {
            const QJsonObject entry = value.toObject();
            const QString name = entry.value(QLatin1String("name")).toString();
            if (name.isEmpty())
                continue;
            // The template sits in a pre block so that its line breaks survive.
            rows +=
                QStringLiteral("<tr><td><code>%1</code></td><td>%2</td><td><pre><code>%3"
                               "</code></pre></td></tr>\n")
                    .arg(escape(name), escape(entry.value(QLatin1String("description")).toString()),
                         escape(entry.value(QLatin1String("template")).toString()));
        }
        table({QStringLiteral("输入"), QStringLiteral("说明"), QStringLiteral("展开为")}, rows);
    }
};

} // namespace

std::optional<markdown_html::Fragment> to_html(const QByteArray &json, QSet<QString> *taken_ids,
                                               QString *error)
{
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse_error);
    // Either failure fills error: a parse error reports Qt's message with the byte offset, and
    // valid JSON that is not an object gets a fixed message.
    if (parse_error.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = parse_error.error != QJsonParseError::NoError
                     ? QStringLiteral("%1 at offset %2")
                           .arg(parse_error.errorString())
                           .arg(parse_error.offset)
                     : QStringLiteral("the file is not a JSON object");
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    // Built from the raw bytes, since the parsed objects no longer hold the file's key order.
    const JsonKeyOrder order(json);
    Writer w{taken_ids, {}};

    // toObject turns a missing or non-object value into an empty object, so a file without this
    // key still gets the heading and intro paragraph.
    const QJsonObject device = root.value(QLatin1String("quorvia")).toObject();
    w.heading(2, QStringLiteral("设备脚本 API"));
    w.out.html += QStringLiteral("<p>在设备上运行的脚本可以调用的函数与库。</p>\n");
    w.libraries(device, order.keys_of(QStringLiteral("quorvia"), device), true);

    w.heading(2, QStringLiteral("Lua 基础函数"));
    w.entries(root.value(QLatin1String("builtins")), QString());

    const QJsonObject libs = root.value(QLatin1String("libs")).toObject();
    w.heading(2, QStringLiteral("Lua 标准库"));
    w.libraries(libs, order.keys_of(QStringLiteral("libs"), libs), false);

    w.heading(2, QStringLiteral("代码模板"));
    w.out.html +=
        QStringLiteral("<p>在编辑器中输入名称，从补全列表选中后按 Tab 或回车展开。</p>\n");
    w.snippets(root.value(QLatin1String("snippets")));
    return w.out;
}

} // namespace api_reference
