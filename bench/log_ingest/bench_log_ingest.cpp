// 100,000 device lines through the log panel's nLog view (time stamps, level colours, escape
// and JSON handling, the view's store) until the view has painted, against the same lines put
// into a bare QPlainTextEdit with the same 65,535-line cap until it has painted. Both get the
// lines in chunks of 4,096 per turn of the event loop, as the log stream hands them over.
//
// The baseline puts each chunk in with one appendPlainText, the cheapest way a plain text view
// takes lines; a line-by-line appendPlainText is timed as well and printed beside it.
//
// Both run on the GUI thread alone, and the ratio compares that thread's processor time, which
// stays steady on a machine shared with other work; elapsed times are printed beside it.
#include "common/bench_support.h"
#include "network/nlog_server.h"
#include "network/syslog_client.h"
#include "ui/modules/panels/log_panel.h"
#include "ui/modules/panels/log_text_view.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int LINES = 100000;
constexpr int CHUNK = 4096;
constexpr int RUNS = 9;
constexpr double TARGET = 1.5;
const QSize VIEW_SIZE(700, 300);

struct Line
{
    QString text;
    QString level;
};

// What a device script prints: mostly plain lines, some with escapes, some JSON.
std::vector<Line> make_lines()
{
    static const char *const LEVELS[] = {"info", "warn", "error", "debug", "success"};
    std::vector<Line> lines;
    lines.reserve(LINES);
    for (int i = 0; i < LINES; ++i) {
        QString text;
        if (i % 20 == 0)
            text = QStringLiteral(R"({"step":%1,"ok":true,"pos":[540,1200]})").arg(i);
        else if (i % 7 == 0)
            text = QStringLiteral(R"(step %1\tdone\twith C:\\data)").arg(i);
        else
            text = QStringLiteral("tap at (%1, %2) colour 0x%3 matched in %4 ms")
                       .arg(i % 1080)
                       .arg(i % 2340)
                       .arg(i * 2654435761u % 0xffffff, 6, 16, QLatin1Char('0'))
                       .arg(i % 97);
        lines.push_back({text, QString::fromLatin1(LEVELS[i % 5])});
    }
    return lines;
}

using bench::Cost;

// Hands the lines over chunk by chunk, one turn of the event loop each, then lets `drained`
// say when everything is in and has the view paint once more.
Cost ingest(const std::vector<Line> &lines, const std::function<void(const Line &)> &add_line,
            const std::function<void()> &end_chunk, const std::function<bool()> &drained,
            QWidget *viewport)
{
    return bench::measure([&] {
        for (size_t start = 0; start < lines.size(); start += CHUNK) {
            const size_t end = qMin(lines.size(), start + CHUNK);
            for (size_t i = start; i < end; ++i)
                add_line(lines[i]);
            end_chunk();
            QApplication::processEvents();
        }
        while (!drained())
            QApplication::processEvents();
        viewport->repaint();
    });
}

Cost through_panel(const std::vector<Line> &lines, SyslogClient &stream, NLogServer &server)
{
    LogPanel panel(nullptr, &stream, &server);
    panel.resize(VIEW_SIZE);
    panel.show();
    QApplication::processEvents();
    LogTextView *view = panel.text_view();
    return ingest(
        lines, [&](const Line &line) { panel.nlog(line.text, line.level); }, [] {},
        [&] { return view->pending_lines() == 0; }, view->viewport());
}

std::unique_ptr<QPlainTextEdit> bare_view()
{
    auto view = std::make_unique<QPlainTextEdit>();
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setMaximumBlockCount(LogTextView::MAX_LINES);
    view->document()->setUndoRedoEnabled(false);
    view->resize(VIEW_SIZE);
    view->show();
    QApplication::processEvents();
    return view;
}

Cost through_bare_view(const std::vector<Line> &lines)
{
    const auto view = bare_view();
    QStringList chunk;
    return ingest(
        lines, [&](const Line &line) { chunk << line.text; },
        [&] {
            view->appendPlainText(chunk.join(QLatin1Char('\n')));
            chunk.clear();
        },
        [] { return true; }, view->viewport());
}

Cost through_bare_view_by_line(const std::vector<Line> &lines)
{
    const auto view = bare_view();
    return ingest(
        lines, [&](const Line &line) { view->appendPlainText(line.text); }, [] {},
        [] { return true; }, view->viewport());
}

} // namespace

int main(int argc, char *argv[])
{
    const auto home = bench::isolate_home();
    QApplication app(argc, argv);
    // Neither service is started: the panel only reads their state.
    SyslogClient stream;
    NLogServer server;

    const std::vector<Line> lines = make_lines();
    through_panel(lines, stream, server);
    through_bare_view(lines);
    std::vector<Cost> panel, bare, by_line;
    for (int i = 0; i < RUNS; ++i) {
        // The order alternates so that load from elsewhere falls on both alike.
        if (i % 2 == 0) {
            panel.push_back(through_panel(lines, stream, server));
            bare.push_back(through_bare_view(lines));
        } else {
            bare.push_back(through_bare_view(lines));
            panel.push_back(through_panel(lines, stream, server));
        }
    }
    for (int i = 0; i < 3; ++i)
        by_line.push_back(through_bare_view_by_line(lines));

    const double p = bench::median_of(panel, &Cost::cpu_ms);
    const double b = bench::median_of(bare, &Cost::cpu_ms);
    std::printf("log_ingest: %d lines; processor time median: log panel %.1f ms, bare view "
                "%.1f ms (line by line %.1f ms); elapsed median: log panel %.1f ms, bare view "
                "%.1f ms\n",
                LINES, p, b, bench::median_of(by_line, &Cost::cpu_ms),
                bench::median_of(panel, &Cost::ms), bench::median_of(bare, &Cost::ms));
    return bench::report_ratio(QStringLiteral("log_ingest"), p / b, TARGET) ? 0 : 1;
}
