/*
 * Builds the whole help page as one HTML string: the function reference from the completion data
 * and the script guide from Markdown, each in its own section, under a header and a table of
 * contents. Both conversions write into one id set, seeded with the page's own anchors, so no
 * heading can take "reference", "guide" or "contents". The reference is built first, and if its
 * data fails to parse nothing more is done. The style sheet is inlined, so the page needs no other
 * files.
 */
#include "help_page.h"

#include "api_reference.h"
#include "markdown_html.h"

namespace {

// Readable in both colour schemes (text contrast well above 4.5:1), no outside resources.
const char STYLE[] = R"(
:root { color-scheme: light dark; --fg: #1f2328; --bg: #ffffff; --muted: #59636e;
  --line: #d1d9e0; --code-bg: #f2f4f6; --link: #0550ae; }
@media (prefers-color-scheme: dark) {
  :root { --fg: #e6edf3; --bg: #0d1117; --muted: #9198a1; --line: #3d444d;
    --code-bg: #1b2129; --link: #6cb6ff; }
}
body { margin: 0 auto; max-width: 60rem; padding: 1.5rem 2rem 4rem; color: var(--fg);
  background: var(--bg); font: 16px/1.6 "Noto Sans CJK SC", "WenQuanYi Micro Hei", sans-serif; }
a { color: var(--link); }
h1, h2, h3 { line-height: 1.3; }
h2 { border-bottom: 1px solid var(--line); padding-bottom: .3rem; margin-top: 2.5rem; }
code, pre { font-family: "JetBrains Mono", "DejaVu Sans Mono", monospace; font-size: .9em; }
code { background: var(--code-bg); border-radius: 4px; padding: .1em .3em; }
pre { background: var(--code-bg); border-radius: 6px; padding: .8rem 1rem; overflow-x: auto; }
pre code { padding: 0; background: none; }
table { border-collapse: collapse; margin: 1rem 0; display: block; overflow-x: auto; }
th, td { border: 1px solid var(--line); padding: .35rem .7rem; text-align: left;
  vertical-align: top; }
table.api td:first-child { white-space: nowrap; }
td pre { margin: 0; padding: .3rem .5rem; }
nav.toc { border: 1px solid var(--line); border-radius: 6px; padding: .5rem 1.5rem; }
nav.toc ul { padding-left: 1.2rem; }
.muted { color: var(--muted); }
)";

// Links only headings of the given level, one list entry per heading, to its id; with none at that
// level the result is an empty string rather than an empty list.
QString contents(const QList<markdown_html::Heading> &headings, int level)
{
    QString list;
    for (const markdown_html::Heading &h : headings) {
        if (h.level == level)
            list += QStringLiteral("<li><a href=\"#%1\">%2</a></li>")
                        .arg(h.id, markdown_html::escape(h.text));
    }
    return list.isEmpty() ? QString() : QStringLiteral("<ul>") + list + QStringLiteral("</ul>");
}

} // namespace

std::optional<QString> help_page(const QString &guide_markdown, const QByteArray &completions_json,
                                 const QString &version, QString *error)
{
    // Both parts share one page, so their anchors must not collide.
    QSet<QString> ids{QStringLiteral("reference"), QStringLiteral("guide"),
                      QStringLiteral("contents")};
    const std::optional<markdown_html::Fragment> reference =
        api_reference::to_html(completions_json, &ids, error);
    // error was already filled by api_reference::to_html.
    if (!reference)
        return std::nullopt;
    markdown_html::Fragment guide = markdown_html::to_html(guide_markdown, &ids);
    // The guide's own title gives way to the page's.
    if (guide.html.startsWith(QLatin1String("<h1")))
        guide.html = guide.html.mid(guide.html.indexOf(QLatin1String("</h1>")) + 6);

    QString page = QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n"
                                  "<meta charset=\"utf-8\">\n"
                                  "<meta name=\"viewport\" content=\"width=device-width\">\n"
                                  "<title>QRVColorPicker 帮助</title>\n<style>");
    page += QString::fromUtf8(STYLE);
    page += QStringLiteral("</style>\n</head>\n<body>\n<h1>QRVColorPicker 帮助</h1>\n");
    // The version comes from the command line, so it is escaped.
    page += QStringLiteral("<p class=\"muted\">版本 %1 · 本页随程序安装，无需联网。</p>\n")
                .arg(markdown_html::escape(version));
    page += QStringLiteral("<nav class=\"toc\" id=\"contents\"><ul>"
                           "<li><a href=\"#reference\">函数参考</a>%1</li>"
                           "<li><a href=\"#guide\">脚本指南</a>%2</li></ul></nav>\n")
                .arg(contents(reference->headings, 2), contents(guide.headings, 2));
    page += QStringLiteral("<section id=\"reference\">\n<h1>函数参考</h1>\n") + reference->html +
            QStringLiteral("</section>\n");
    page += QStringLiteral("<section id=\"guide\">\n<h1>脚本指南</h1>\n") + guide.html +
            QStringLiteral("</section>\n</body>\n</html>\n");
    return page;
}
