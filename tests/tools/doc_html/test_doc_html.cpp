// The help page writer: our Markdown, the function reference, and the page built from the
// project's real documents.
#include "api_reference.h"
#include "common/test_support.h"
#include "help_page.h"
#include "markdown_html.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// Converts a whole Markdown document with a fresh, empty set of taken ids, so heading ids from one
// row never clash with another row; only the HTML is kept and the heading list is dropped.
QString html_of(const QString &markdown)
{
    QSet<QString> ids;
    return markdown_html::to_html(markdown, &ids).html;
}

// QRV_SOURCE_DIR is pasted as a string literal, so the path is the build's source root followed by
// the relative path.
QByteArray source_file(const char *relative)
{
    return test_support::read_file(QStringLiteral(QRV_SOURCE_DIR "/") +
                                   QString::fromLatin1(relative));
}

} // namespace

// Checks the help page writer from small to large: block and inline Markdown, heading ids, the
// reference built from completion JSON, then the page assembled from the project's own guide and
// data.
class TestDocHtml : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any test slot, so every test starts in the isolated environment that
    // test_support sets up.
    void initTestCase() { test_support::isolate(); }

    // Each row pairs Markdown input with the exact HTML expected, trailing newlines included, so
    // any change in spacing or line breaks fails the row.
    void markdown_blocks_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("html");

        // Lines of one paragraph keep their newline inside <p>; a blank line starts a new
        // paragraph.
        QTest::newRow("paragraph lines join") << "one\ntwo\n\nthree"
                                              << "<p>one\ntwo</p>\n<p>three</p>\n";
        // The id is the heading text lower-cased, with spaces turned into hyphens and backticks
        // dropped, while underscores and digits stay: "The `_9cove` object" gives
        // "the-_9cove-object".
        QTest::newRow("heading with code")
            << "## The `_9cove` object"
            << "<h2 id=\"the-_9cove-object\">The <code>_9cove</code> "
               "object</h2>\n";
        // Inside a fence the text is only escaped: "**y**" keeps its stars, while "<", "&" and the
        // quote become entities; the info word "lua" becomes the code element's class.
        QTest::newRow("fenced code is escaped, not formatted")
            << "```lua\nif a < b and c then\n  x = \"**y**\" & z\nend\n```"
            << "<pre><code class=\"language-lua\">if a &lt; b and c then\n  x = &quot;**y**&quot; "
               "&amp; z\nend</code></pre>\n";
        // A fence with no closing line takes all the remaining lines instead of being dropped.
        QTest::newRow("unclosed fence runs to the end") << "```\nx\ny"
                                                        << "<pre><code>x\ny</code></pre>\n";
        // The "--:" marker right-aligns column B in every row; "\|" inside code or text is a
        // literal pipe, not a cell break; a row with one cell is padded with an empty, still
        // aligned cell.
        QTest::newRow("table with alignment and pipes in code")
            << "| A | B |\n|---|--:|\n| `a \\| b` | x \\| y |\n| only one |"
            << "<table>\n<thead>\n<tr><th>A</th><th style=\"text-align:right\">B</th></tr>\n"
               "</thead>\n<tbody>\n<tr><td><code>a | b</code></td><td style=\"text-align:right\">"
               "x | y</td></tr>\n<tr><td>only one</td><td style=\"text-align:right\"></td></tr>\n"
               "</tbody>\n</table>\n";
        // Indented lines under an item join it with a newline and lose their two-space indent; the
        // blank line ends the list before "after".
        QTest::newRow("list items with continuation lines")
            << "- `poslist[1..n]`: the points,\n  each a table;\n- `set`: values\n\nafter"
            << "<ul>\n<li><code>poslist[1..n]</code>: the points,\neach a table;</li>\n"
               "<li><code>set</code>: values</li>\n</ul>\n<p>after</p>\n";
        // A list that starts at 3 carries start="3"; the later items get no number of their own.
        QTest::newRow("numbered list keeps its start")
            << "3. three\n4. four"
            << "<ol start=\"3\">\n<li>three</li>\n<li>four</li>\n</ol>\n";
        // A two-space indented item opens a nested list inside the open <li>, which closes only
        // after the nested </ul>.
        QTest::newRow("nested list")
            << "- a\n  - b\n- c"
            << "<ul>\n<li>a\n<ul>\n<li>b</li>\n</ul></li>\n<li>c</li>\n</ul>\n";
        // After a blank line "---" is a rule, not the underline of a heading.
        QTest::newRow("quote and rule") << "> said\n\n---"
                                        << "<blockquote>\n<p>said</p>\n"
                                           "</blockquote>\n<hr>\n";
        // Raw HTML never passes through; its angle brackets are escaped and shown as text.
        QTest::newRow("raw html is text") << "<script>alert(1)</script>"
                                          << "<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>\n";
    }
    // QFETCH reads the current row's columns by the names given in markdown_blocks_data.
    void markdown_blocks()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, html);
        QCOMPARE(html_of(markdown), html);
    }

    // These rows check inline_html, which formats one span of text with no block wrapper such as
    // <p>.
    void markdown_inline_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::newRow("strong and emphasis") << "**Connect.** a *word*"
                                             << "<strong>Connect.</strong> a <em>word</em>";
        // Stars that open file patterns such as *.lua must pass unchanged, even with two of them
        // on one line.
        QTest::newRow("stars in file patterns stay") << "files *.lua and *.txt"
                                                     << "files *.lua and *.txt";
        // A run of two backticks opens a span that only another run of two closes, so the single
        // backtick inside is content.
        QTest::newRow("code span with backticks inside") << "``a ` b``"
                                                         << "<code>a ` b</code>";
        // An opening backtick with no closer stays a literal backtick.
        QTest::newRow("unclosed code span") << "a `b"
                                            << "a `b";
        QTest::newRow("link to an anchor") << "see [Limits](#limits)"
                                           << "see <a href=\"#limits\">Limits</a>";
        // The "&" in the address is escaped to "&amp;" inside href, and code in the label is still
        // formatted.
        QTest::newRow("link label with code")
            << "[`x`](https://a.example/?q=1&r=2)"
            << "<a href=\"https://a.example/?q=1&amp;r=2\"><code>x</code></a>";
        // A javascript: address drops the link entirely and keeps only the label text.
        QTest::newRow("script address is not followed") << "[click](javascript:alert(1))"
                                                        << "click";
        QTest::newRow("image") << "![Main window](screenshot.png)"
                               << "<img src=\"screenshot.png\" alt=\"Main window\">";
        // Backslash escapes stop emphasis and link parsing, and the backslash itself is removed.
        QTest::newRow("escapes") << "\\*not em\\* \\[x\\]"
                                 << "*not em* [x]";
        // Brackets with no "(address)" right after them stay literal text.
        QTest::newRow("brackets that are no link") << "a[1] and [b]"
                                                   << "a[1] and [b]";
    }
    void markdown_inline()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QCOMPARE(markdown_html::inline_html(text), html);
    }

    // The set starts with "guide" already taken, so the first heading gets "guide-1"; the second
    // "Limits" gets "limits-1"; Han characters are kept, the space becomes a hyphen and "!" is
    // dropped, so "函数 参考!" gives "函数-参考".
    void heading_ids_are_unique()
    {
        QSet<QString> ids{QStringLiteral("guide")};
        const auto fragment = markdown_html::to_html(
            QStringLiteral("# Guide\n## Limits\n## Limits\n## 函数 参考!"), &ids);
        QStringList got;
        for (const auto &h : fragment.headings)
            got << h.id;
        QCOMPARE(got, (QStringList{"guide-1", "limits", "limits-1", QStringLiteral("函数-参考")}));
    }

    void reference_from_completion_data()
    {
        // The JSON covers each section of completion data: builtins, Lua libraries, the program's
        // own tables and snippets; the last three entries under "quorvia" are checked below to be
        // left out.
        const QByteArray json = R"({
            "builtins": [{"name": "print", "args": "...", "returns": "", "description": "打印"}],
            "libs": {"string": {"childs": [
                {"name": "format", "args": "fmt, ...", "returns": "string", "description": "格式化"}]}},
            "quorvia": {
                "zeta": {"type": "lib", "childs": [{"name": "run", "args": "", "type": "function"}]},
                "globals": {"childs": [
                    {"name": "VYK_HOME", "returns": "string", "description": "主目录 <a>", "type": "value"},
                    {"name": ":text", "args": "t", "returns": "query", "type": "method"},
                    {"description": "no name"}]},
                "_hidden": {"type": "lib", "childs": [{"name": "secret"}]},
                "notalib": {"childs": [{"name": "x"}]}},
            "snippets": [{"name": "fori", "template": "for i = 1, n do\n\t$0\nend", "description": "循环"}]
        })";
        QSet<QString> ids;
        QString error;
        // to_html returns an optional fragment; on failure it is empty and the reason is written
        // to error.
        const auto fragment = api_reference::to_html(json, &ids, &error);
        QVERIFY2(fragment, qPrintable(error));
        const QString &html = fragment->html;
        // File order, not JSON's sorted order: zeta before globals as written.
        QVERIFY(html.indexOf(QStringLiteral(">zeta<")) <
                html.indexOf(QStringLiteral(">全局函数<")));
        // Each kind of entry must render: a lib function as "lib.name()", a value by name alone, a
        // method with its leading colon and args, a builtin with its args, a Lua library function
        // qualified by its library, a description with its HTML escaped, and the snippet template
        // verbatim with its tab and newlines.
        for (const QString &cell :
             {QStringLiteral("<code>zeta.run()</code>"), QStringLiteral("<code>VYK_HOME</code>"),
              QStringLiteral("<code>:text(t)</code>"), QStringLiteral("<code>print(...)</code>"),
              QStringLiteral("<code>string.format(fmt, ...)</code>"),
              QStringLiteral("主目录 &lt;a&gt;"), QStringLiteral("for i = 1, n do\n\t$0\nend")})
            QVERIFY2(html.contains(cell), qPrintable(cell));
        // The underscore table, the table without a lib type and the nameless entry must leave no
        // trace in the HTML.
        for (const QString &absent :
             {QStringLiteral("secret"), QStringLiteral("notalib"), QStringLiteral("no name")})
            QVERIFY2(!html.contains(absent), qPrintable(absent));

        // A top-level array and truncated JSON are both rejected; the array case must also say why
        // in error.
        QVERIFY(!api_reference::to_html("[1, 2]", &ids, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!api_reference::to_html("{\"builtins\": [", &ids, &error));
    }

    // The page the package ships: every part present, every anchor a link names exists, and
    // the markup is balanced.
    void page_from_the_project_documents()
    {
        const QByteArray guide = source_file("docs/SCRIPTING.md");
        const QByteArray data = source_file("data/editor/completions.json");
        // Empty content means a file was not found or is empty, and the page checks below would
        // then mean nothing.
        QVERIFY(!guide.isEmpty() && !data.isEmpty());
        QString error;
        // The version string is arbitrary; it is checked below to appear in the page as "版本
        // 9.8.7".
        const std::optional<QString> page =
            help_page(QString::fromUtf8(guide), data, QStringLiteral("9.8.7"), &error);
        QVERIFY2(page, qPrintable(error));
        for (const QString &part :
             {QStringLiteral("<section id=\"reference\">"),
              QStringLiteral("<section id=\"guide\">"), QStringLiteral(">设备脚本 API<"),
              QStringLiteral(">Lua 标准库<"), QStringLiteral("string.format("),
              QStringLiteral("版本 9.8.7"), QStringLiteral("id=\"limits\"")})
            QVERIFY2(page->contains(part), qPrintable(part));

        // Collects every id attribute and fails on the first one seen twice, since the guide and
        // the reference share one page and one id space.
        QSet<QString> ids;
        const QRegularExpression id_attr(QStringLiteral(" id=\"([^\"]+)\""));
        for (auto it = id_attr.globalMatch(*page); it.hasNext();) {
            const QString id = it.next().captured(1);
            QVERIFY2(!ids.contains(id), qPrintable(QStringLiteral("duplicate id ") + id));
            ids.insert(id);
        }
        // Every in-page link target must be among the collected ids; the pattern only catches
        // hrefs starting with "#", so external links are not checked.
        const QRegularExpression anchor(QStringLiteral("href=\"#([^\"]+)\""));
        int anchors = 0;
        for (auto it = anchor.globalMatch(*page); it.hasNext(); ++anchors) {
            const QString target = it.next().captured(1);
            QVERIFY2(ids.contains(target), qPrintable(QStringLiteral("no anchor ") + target));
        }
        // More than five anchors guards against a page whose links vanished, which would let the
        // loop above pass with nothing to check.
        QVERIFY(anchors > 5);
        // Opening tags are counted both bare ("<p>") and with attributes ("<p "), and their sum
        // must match the closing tags; "<pre" is not counted as "<p" because the next character
        // must be ">" or a space.
        for (const char *tag : {"table", "pre", "ul", "section", "code", "p"})
            QCOMPARE(page->count(QStringLiteral("<%1>").arg(QLatin1String(tag))) +
                         page->count(QStringLiteral("<%1 ").arg(QLatin1String(tag))),
                     page->count(QStringLiteral("</%1>").arg(QLatin1String(tag))));
    }
};

// Runs without a GUI application, since nothing in these tests shows a widget.
QTEST_GUILESS_MAIN(TestDocHtml)
#include "test_doc_html.moc"
