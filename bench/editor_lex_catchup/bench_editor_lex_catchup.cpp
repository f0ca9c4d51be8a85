#include "common/bench_support.h"
#include "common/generated_lua.h"
#include "ui/modules/lua_editor/lexer_catch_up.h"
#include "ui/modules/lua_editor/minimap_picture.h"

#include <Qsci/qscilexerlua.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>

// editor_lex_catchup: a 100,000-line script coloured in the background, slice by slice from the
// event loop as the minimap drives it, until done, against one full lex of the same text in one
// call: processor time ratio, median of three. The longest slice is the longest the event loop
// waits for the colouring (processor time, so other load on the machine does not count); it must
// stay under 20 ms.
namespace {

constexpr int LINES = 100000;

std::unique_ptr<QsciScintilla> editor_with(const QString &text)
{
    auto editor = std::make_unique<QsciScintilla>();
    editor->setUtf8(true);
    editor->setLexer(new QsciLexerLua(editor.get()));
    editor->setText(text);
    return editor;
}

double full_lex_ms(const QString &text)
{
    const auto editor = editor_with(text);
    return bench::measure([&] {
               editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
           }).cpu_ms;
}

struct Sliced
{
    double cpu_ms = 0;
    double longest_slice_ms = 0;
    int slices = 0;
};

// As the minimap does: a zero timer runs a slice, and starts itself again until all is styled.
Sliced background_ms(const QString &text)
{
    const auto editor = editor_with(text);
    LexerCatchUp catch_up;
    catch_up.attach(editor.get());
    Sliced result;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const double before = bench::thread_cpu_ms();
        const bool done = catch_up.advance(MiniMapPicture::SLICE_MS);
        const double slice = bench::thread_cpu_ms() - before;
        result.cpu_ms += slice;
        result.longest_slice_ms = std::max(result.longest_slice_ms, slice);
        ++result.slices;
        if (done)
            loop.quit();
        else
            timer.start();
    });
    timer.start();
    loop.exec();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const auto home = bench::isolate_home();
    const QString text = bench::generated_lua(LINES);

    full_lex_ms(text); // warm-up
    std::vector<double> full, sliced, longest;
    int slices = 0;
    for (int i = 0; i < 3; ++i) {
        full.push_back(full_lex_ms(text));
        const Sliced s = background_ms(text);
        sliced.push_back(s.cpu_ms);
        longest.push_back(s.longest_slice_ms);
        slices = s.slices;
    }
    const double f = bench::median(full), s = bench::median(sliced);
    const double stall = *std::max_element(longest.begin(), longest.end());
    QTextStream(stdout) << "editor_lex_catchup: " << LINES << " lines, one full lex " << f
                        << " ms, in the background " << s << " ms in " << slices
                        << " slices, longest slice " << stall << " ms (processor time)\n";
    const bool stall_ok = bench::report_value(QStringLiteral("editor_lex_catchup_stall"), stall, 20);
    const bool ratio_ok = bench::report_ratio(QStringLiteral("editor_lex_catchup"), s / f, 1.3);
    return stall_ok && ratio_ok ? 0 : 1;
}
