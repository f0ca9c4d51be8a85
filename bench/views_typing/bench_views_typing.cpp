#include "common/bench_support.h"
#include "common/generated_lua.h"
#include "common/typist.h"
#include "ui/modules/lua_editor/code_tree_widget.h"
#include "ui/modules/lua_editor/minimap.h"

#include <Qsci/qscilexerlua.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTextStream>

#include <vector>

// Whether the outline pane and the minimap ever make a key press wait, on a 100,000-line file and
// on a file with a 100,000-character line, typed at a typist's pace (common/typist.h), key to the
// end of the editor's repaint. The baseline is the same editor and keys without the views.
namespace {

using bench::wait_ms;

struct Page
{
    QWidget window;
    QsciScintilla *editor = new QsciScintilla;
    CodeTreeWidget *outline = nullptr;
    MiniMap *minimap = nullptr;

    Page(const QString &text, bool views)
    {
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        if (views) {
            outline = new CodeTreeWidget;
            outline->setFixedWidth(200);
            row->addWidget(outline);
        }
        row->addWidget(editor, 1);
        if (views) {
            minimap = new MiniMap;
            row->addWidget(minimap);
        }
        editor->setUtf8(true);
        editor->setLexer(new QsciLexerLua(editor));
        editor->setText(text);
        if (views) {
            minimap->set_editor(editor);
            outline->set_editor(editor);
        }
        window.resize(1200, 800);
        window.show();
        editor->setFocus();
        // Opening costs are not what is measured: let every view finish its first build.
        wait_ms(300);
        while ((minimap && minimap->is_building()) || (outline && outline->is_refreshing()))
            wait_ms(50);
    }

    void key(int code, const QString &text) { bench::press_key(editor, code, text); }
};

// Key latencies in milliseconds, typing `keys` keys at `line`, `column`.
std::vector<double> type(Page &page, int keys, int line, int column, quint32 seed)
{
    static const QString typed = QStringLiteral("local t = f(a, \"s\") -- x");
    page.editor->setCursorPosition(line, column);
    return bench::type_at_pace(keys, seed, [&page](int i) {
        if (i % 13 == 12)
            page.key(Qt::Key_Return, QStringLiteral("\r"));
        else if (i % 7 == 6)
            page.key(Qt::Key_Backspace, QString());
        else {
            const QChar c = typed[i % typed.size()];
            page.key(c.unicode(), QString(c));
        }
    });
}

bool measure(const QString &name, const QString &text, int keys, int line, int column)
{
    // Baseline and views take turns so load on the machine falls on both alike.
    double bare = 1e9;
    double views = 1e9;
    double views_max = 0;
    for (int round = 0; round < 2; ++round) {
        {
            Page page(text, false);
            bare = qMin(bare, bench::p99(type(page, keys, line, column, 11 + round)));
        }
        {
            Page page(text, true);
            const std::vector<double> l = type(page, keys, line, column, 11 + round);
            views = qMin(views, bench::p99(l));
            views_max = qMax(views_max, *std::max_element(l.begin(), l.end()));
        }
    }
    QTextStream(stdout) << name << ": key to repaint p99 bare " << bare
                        << " ms, with outline and minimap " << views << " ms (worst " << views_max
                        << " ms)\n";
    return bench::report_ratio(name, views / qMax(bare, 1.0), 2.0);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString long_file = bench::generated_lua(100000);
    QString long_line = bench::generated_lua(20000);
    const int at = int(long_line.indexOf(QStringLiteral("\n"), long_line.size() / 2)) + 1;
    long_line.insert(at, QStringLiteral("local s = \"") + QString(100000, QLatin1Char('w')) +
                             QStringLiteral("\"\n"));
    const int long_line_number = int(QStringView(long_line).left(at).count(u'\n'));

    const bool a = measure(QStringLiteral("views_typing_100k_lines"), long_file, 120, 50000, 4);
    // The editor itself takes a good part of a second per key on such a line: fewer keys.
    const bool b = measure(QStringLiteral("views_typing_100k_char_line"), long_line, 60,
                           long_line_number, 60000);
    return a && b ? 0 : 1;
}
