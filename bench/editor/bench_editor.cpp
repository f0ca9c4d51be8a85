#include "common/bare_editor.h"
#include "common/bench_support.h"
#include "common/generated_lua.h"
#include "common/typist.h"
#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/modules/lua_editor/lua_editor_widget.h"
#include "ui/modules/lua_editor/minimap.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <vector>

// An editor page against a bare QsciScintilla with QsciLexerLua, on a generated 20,000-line
// script:
//   editor_open   - from nothing to the end of the first frame that shows the text (the page also
//                   builds its lexer, completion data, outline pane and minimap and reads the file;
//                   the bare component reads the file the same way), median ratio;
//   editor_typing - 300 keys (letters, brackets, Return, Backspace) in the middle of the file with
//                   the outline and the minimap shown, key to repaint, 99th percentile ratio.
namespace {

constexpr int LINES = 20000;

// Notes when the first frame that paints `widget` is complete, on `clock`: a call queued from
// the widget's first paint runs once the whole frame (every widget painted in that pass) is done.
// The moment is taken there, not when the waiting caller gets back: the event loop may go on with
// other work first.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget *widget, const QElapsedTimer &clock) : m_clock(clock)
    {
        widget->installEventFilter(this);
    }
    // Milliseconds on the clock at the end of that frame; -1 after ten seconds without one.
    double wait()
    {
        QElapsedTimer limit;
        limit.start();
        while (m_painted_at < 0 && limit.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        return m_painted_at;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QMetaObject::invokeMethod(
                this, [this] { m_painted_at = double(m_clock.nsecsElapsed()) / 1e6; },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer &m_clock;
    bool m_seen = false;
    double m_painted_at = -1;
};

// One editor in a window of its own, built either way.
struct Subject
{
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QsciScintilla *editor = nullptr;
    LuaEditorWidget *page = nullptr;

    // The bare component reads the same file the same way before it is given the text.
    Subject(bool as_page, const QString &path)
    {
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        if (as_page) {
            page = new LuaEditorWidget;
            page->load_file(path);
            editor = page->editor();
            layout->addWidget(page);
        } else {
            QFile file(path);
            editor = bench::bare_lua_editor(file.open(QIODevice::ReadOnly)
                                                ? QString::fromUtf8(file.readAll())
                                                : QString());
            layout->addWidget(editor);
        }
        window->resize(1200, 800);
    }

    void key(int code, const QString &text) { bench::press_key(editor, code, text); }
};

// Milliseconds from nothing to the first paint of the text (and, for the page, of its minimap).
double open_once(bool as_page, const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    Subject subject(as_page, path);
    PaintWatch text(subject.editor->viewport(), clock);
    std::unique_ptr<PaintWatch> minimap;
    if (subject.page)
        minimap = std::make_unique<PaintWatch>(subject.page->minimap(), clock);
    subject.window->show();
    const double painted = text.wait();
    return minimap ? std::max(painted, minimap->wait()) : painted;
}

bool measure_open(const QString &path)
{
    open_once(false, path);
    open_once(true, path);
    std::vector<double> bare, page;
    // Taking turns puts load on the machine on both alike.
    for (int i = 0; i < 9; ++i) {
        bare.push_back(open_once(false, path));
        page.push_back(open_once(true, path));
    }
    const double b = bench::median(bare), p = bench::median(page);
    QTextStream(stdout) << "editor_open: 20,000 lines to first paint, bare " << b
                        << " ms, editor page " << p << " ms\n";
    return bench::report_ratio(QStringLiteral("editor_open"), p / b, 1.5);
}

std::vector<double> type_keys(Subject &subject, quint32 seed)
{
    static const QString typed = QStringLiteral("local t = f(a[1], {x = \"s\"}) -- y");
    subject.editor->setCursorPosition(LINES / 2, 4);
    subject.editor->ensureCursorVisible();
    return bench::type_at_pace(300, seed, [&subject](int i) {
        if (i % 13 == 12)
            subject.key(Qt::Key_Return, QStringLiteral("\r"));
        else if (i % 7 == 6)
            subject.key(Qt::Key_Backspace, QString());
        else {
            const QChar c = typed[i % typed.size()];
            subject.key(c.unicode(), QString(c));
        }
    });
}

bool measure_typing(const QString &path)
{
    double bare = 1e9, page = 1e9, worst = 0;
    for (int round = 0; round < 2; ++round) {
        {
            Subject subject(false, path);
            subject.window->show();
            subject.editor->setFocus();
            bench::wait_ms(300);
            bare = std::min(bare, bench::p99(type_keys(subject, 7 + round)));
        }
        {
            Subject subject(true, path);
            subject.page->show_code_tree();
            subject.window->show();
            subject.editor->setFocus();
            // Opening costs are not what is measured: let the views finish their first build.
            bench::wait_ms(300);
            while (subject.page->minimap()->is_building())
                bench::wait_ms(50);
            const std::vector<double> l = type_keys(subject, 7 + round);
            page = std::min(page, bench::p99(l));
            worst = std::max(worst, *std::max_element(l.begin(), l.end()));
        }
    }
    QTextStream(stdout) << "editor_typing: key to repaint p99 bare " << bare
                        << " ms, editor page with outline and minimap " << page << " ms (worst "
                        << worst << " ms)\n";
    return bench::report_ratio(QStringLiteral("editor_typing"), page / std::max(bare, 1.0), 2.0);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("generated.lua"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bench::generated_lua(LINES).toUtf8()) < 0)
        return 2;
    file.close();
    const bool open = measure_open(path);
    const bool typing = measure_typing(path);
    return open && typing ? 0 : 1;
}
