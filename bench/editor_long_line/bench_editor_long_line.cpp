#include "common/bare_editor.h"
#include "common/bench_support.h"
#include "common/generated_lua.h"
#include "common/typist.h"
#include "ui/modules/lua_editor/code_tree_widget.h"
#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/modules/lua_editor/lua_editor_widget.h"
#include "ui/modules/lua_editor/minimap.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <vector>

// editor_long_line: 200 keys typed at a typist's pace (common/typist.h) into the middle of a
// 100,000-character line of code, key to the end of the editor's repaint, in an editor page with
// the outline pane and the minimap shown, against the bare QsciScintilla with its Lua lexer on the
// same text: 99th percentile ratio. What the page adds to a key (its own key handling, the
// completion update, the minimap's line, the outline's refresh) must not grow with the line.
namespace {

constexpr int KEYS = 200;
constexpr int LINE_CHARS = 100000;

// A script with one line of 100,000 characters of code (a table of colours) in its middle.
QString script_with_a_long_line(int *line_number)
{
    QString text = bench::generated_lua(4000);
    QString data = QStringLiteral("local colors = {");
    while (data.size() < LINE_CHARS - 12)
        data += QStringLiteral("0x1A2B3C, ");
    data += QLatin1Char('}');
    const int at = int(text.indexOf(QLatin1Char('\n'), text.size() / 2)) + 1;
    text.insert(at, data + QLatin1Char('\n'));
    *line_number = int(QStringView(text).left(at).count(u'\n'));
    return text;
}

struct Subject
{
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QsciScintilla *editor = nullptr;
    LuaEditorWidget *page = nullptr;

    Subject(bool as_page, const QString &text)
    {
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        if (as_page) {
            page = new LuaEditorWidget;
            page->set_text(text);
            page->show_code_tree();
            editor = page->editor();
            layout->addWidget(page);
        } else {
            editor = bench::bare_lua_editor(text);
            layout->addWidget(editor);
        }
        window->resize(1200, 800);
        window->show();
        editor->setFocus();
        // Opening costs are not what is measured: let the views finish their first build.
        bench::wait_ms(300);
        while (page && (page->minimap()->is_building() || page->code_tree()->is_refreshing()))
            bench::wait_ms(50);
    }
};

std::vector<double> type_keys(Subject &subject, int line, quint32 seed)
{
    // Code typed into the table: names, numbers, operators, brackets, spaces, and Backspace.
    static const QString typed = QStringLiteral("x1, f(a[2]) + 3 ");
    subject.editor->setCursorPosition(line, LINE_CHARS / 2);
    subject.editor->ensureCursorVisible();
    return bench::type_at_pace(KEYS, seed, [&subject](int i) {
        if (i % 7 == 6) {
            bench::press_key(subject.editor, Qt::Key_Backspace, QString());
        } else {
            const QChar c = typed[i % typed.size()];
            bench::press_key(subject.editor, c.unicode(), QString(c));
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const auto home = bench::isolate_home();
    int line = 0;
    const QString text = script_with_a_long_line(&line);

    double bare = 1e9, page = 1e9, worst = 0, bare_cpu = 1e9, page_cpu = 1e9;
    // Baseline and page take turns, so load on the machine falls on both alike.
    for (int round = 0; round < 2; ++round) {
        {
            Subject subject(false, text);
            const double cpu = bench::thread_cpu_ms();
            bare = std::min(bare, bench::p99(type_keys(subject, line, 21 + round)));
            bare_cpu = std::min(bare_cpu, (bench::thread_cpu_ms() - cpu) / KEYS);
        }
        {
            Subject subject(true, text);
            const double cpu = bench::thread_cpu_ms();
            const std::vector<double> l = type_keys(subject, line, 21 + round);
            page_cpu = std::min(page_cpu, (bench::thread_cpu_ms() - cpu) / KEYS);
            page = std::min(page, bench::p99(l));
            worst = std::max(worst, *std::max_element(l.begin(), l.end()));
        }
    }
    QTextStream(stdout) << "editor_long_line: " << KEYS << " keys in a " << LINE_CHARS
                        << "-character line, key to repaint p99 bare " << bare
                        << " ms, editor page with outline and minimap " << page << " ms (worst "
                        << worst << " ms); processor time per key bare " << bare_cpu
                        << " ms, page " << page_cpu << " ms\n";
    return bench::report_ratio(QStringLiteral("editor_long_line"), page / std::max(bare, 1.0), 1.5)
               ? 0
               : 1;
}
