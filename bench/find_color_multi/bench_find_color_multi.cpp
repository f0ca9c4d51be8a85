#include "common/bench_support.h"
#include "common/phone_screen.h"
#include "core/screen_match/color_search.h"

#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <vector>

// A 10-point colour search over a full screenshot that holds no match (so every anchor is
// looked at), against the floor: one pass that compares every pixel with the first point's
// colour and nothing else.
namespace {

using namespace screen_match;

constexpr int RUNS = 21;
constexpr int WARMUP = 2;
constexpr double TARGET = 1.5;
constexpr double SIMILARITY = 90;

// Picked on a page of the same app, but a button this page does not show: the first point is
// the page's background, the others the button's colours around it.
const QList<ColorPoint> CHECK = {
    {300, 1900, 0xFAFAFA, {}}, {320, 1910, 0x1E88E5, {}}, {340, 1910, 0x1E88E5, {}},
    {360, 1910, 0xFFFFFF, {}}, {380, 1910, 0x1E88E5, {}}, {320, 1950, 0x1E88E5, {}},
    {400, 1950, 0xFFFFFF, {}}, {500, 1950, 0x1E88E5, {}}, {600, 1930, 0x1565C0, {}},
    {620, 1960, 0xFAFAFA, {}},
};

// Every pixel against the first point's colour, nothing skipped.
qint64 floor_pass(const PixelGrid &grid)
{
    const ColorRule rule(CHECK.first(), SIMILARITY);
    qint64 hits = 0;
    const int w = grid.width(), h = grid.height();
    for (int y = 0; y < h; ++y) {
        const quint32 *row = grid.row(y);
        for (int x = 0; x < w; ++x)
            hits += rule.matches(row[x]);
    }
    return hits;
}

struct Times
{
    std::vector<double> floor, search;
};

void time_into(std::vector<double> &into, const std::function<void()> &fn)
{
    QThread::msleep(2);
    QElapsedTimer timer;
    timer.start();
    fn();
    into.push_back(double(timer.nsecsElapsed()) / 1e6);
}

Times measure(const PixelGrid &grid, volatile qint64 &sink)
{
    Times t;
    for (int run = 0; run < WARMUP + RUNS; ++run) {
        time_into(t.floor, [&] { sink = sink + floor_pass(grid); });
        time_into(t.search, [&] {
            const QPoint at = find_color(grid, CHECK, SIMILARITY);
            sink = sink + at.x();
        });
    }
    t.floor.erase(t.floor.begin(), t.floor.begin() + WARMUP);
    t.search.erase(t.search.begin(), t.search.begin() + WARMUP);
    return t;
}

} // namespace

int main()
{
    volatile qint64 sink = 0;
    const PixelGrid screen(bench::phone_screen(42));
    if (find_color(screen, CHECK, SIMILARITY) != NOT_FOUND) {
        std::printf("the check must not match the benchmark screen\n");
        return 1;
    }
    const Times realistic = measure(screen, sink);
    const double floor_ms = bench::median(realistic.floor);
    const double search_ms = bench::median(realistic.search);
    std::printf("realistic screen %dx%d, medians of %d runs: floor pass %.3f ms, "
                "10-point find_color %.3f ms\n",
                bench::SCREEN_WIDTH, bench::SCREEN_HEIGHT, RUNS, floor_ms, search_ms);
    const bool ok = bench::report_ratio(QStringLiteral("find_color_multi"), search_ms / floor_ms,
                                        TARGET);

    // The worst case asked about: the whole screen in the first point's colour.
    QImage flat(bench::SCREEN_WIDTH, bench::SCREEN_HEIGHT, QImage::Format_RGB32);
    flat.fill(QColor::fromRgb(QRgb(0xFF000000u | quint32(CHECK.first().color))));
    const Times worst = measure(PixelGrid(flat), sink);
    const double worst_floor = bench::median(worst.floor), worst_search = bench::median(worst.search);
    std::printf("screen of the first point's colour: floor pass %.3f ms, find_color %.3f ms "
                "(ratio %.3f)\n",
                worst_floor, worst_search, worst_search / worst_floor);
    bench::report_ratio(QStringLiteral("find_color_multi_first_colour_screen"),
                        worst_search / worst_floor, TARGET);
    return ok ? 0 : 1;
}
