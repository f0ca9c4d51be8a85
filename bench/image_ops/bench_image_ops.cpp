#include "common/bench_support.h"
#include "core/image_ops/image_pixels.h"
#include "core/image_ops/image_threshold.h"

#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

// The two per-pixel scans over a portrait 4K screenshot, each against one plain read of the same
// pixels: they should cost little more than touching the memory once.
namespace {

constexpr int WIDTH = 2160;
constexpr int HEIGHT = 3840;
constexpr int RUNS = 31;
constexpr int WARMUP = 2;
constexpr double TARGET = 3.0;

QImage make_screenshot()
{
    QImage img(WIDTH, HEIGHT, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < HEIGHT; ++y) {
        auto *line = reinterpret_cast<quint32 *>(img.scanLine(y));
        for (int x = 0; x < WIDTH; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Blue never reaches 0xFF, so the searched colour below is absent.
            line[x] = 0xFF000000u | ((seed >> 8) & 0xFFFF00u) | ((seed >> 4) & 0x7Fu);
        }
    }
    return img;
}

quint64 read_pass(const QImage &img)
{
    quint64 sum = 0;
    // Sizes read once: QImage::width() is an out-of-line call the loop could not hoist.
    const int w = img.width(), h = img.height();
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            sum += line[x];
        }
    }
    return sum;
}

} // namespace

int main()
{
    const QImage img = make_screenshot();
    volatile quint64 sink = 0;

    // Interleaved so that load from other processes falls on all three alike.
    std::vector<double> read_t, find_t, bin_t;
    QElapsedTimer timer;
    const auto time = [&timer](std::vector<double> &into, const auto &fn) {
        // A short sleep first hands each timed run a fresh scheduler slice.
        QThread::msleep(3);
        timer.start();
        fn();
        into.push_back(double(timer.nsecsElapsed()) / 1e6);
    };
    for (int run = 0; run < WARMUP + RUNS; ++run) {
        time(read_t, [&] { sink = sink + read_pass(img); });
        time(find_t, [&] {
            const auto hit = image_ops::find_color(img, 0x0000FF);
            sink = sink + (hit ? 1 : 0);
        });
        time(bin_t, [&] {
            const QImage bw = image_ops::binarize_image_by_color(img, 0x808040, {16, 16, 16});
            sink = sink + bw.constScanLine(HEIGHT / 2)[WIDTH / 2];
        });
    }
    const auto settled = [](const std::vector<double> &v) {
        return bench::median(std::vector<double>(v.begin() + WARMUP, v.end()));
    };
    const auto fastest = [](const std::vector<double> &v) {
        return *std::min_element(v.begin() + WARMUP, v.end());
    };
    const double read_ms = settled(read_t), find_ms = settled(find_t), bin_ms = settled(bin_t);
    if (qEnvironmentVariableIsSet("QRV_BENCH_VERBOSE")) {
        for (size_t i = 0; i < read_t.size(); ++i) {
            std::printf("run %zu: %.2f %.2f %.2f\n", i, read_t[i], find_t[i], bin_t[i]);
        }
    }

    std::printf(
        "image %dx%d, medians of %d runs: read pass %.3f ms, find_color (no match) %.3f ms, "
        "binarize_image_by_color %.3f ms\n",
        WIDTH, HEIGHT, RUNS, read_ms, find_ms, bin_ms);
    // On a busy machine preemption lands on single runs; the fastest runs show the cost itself.
    std::printf("fastest runs: read pass %.3f ms, find_color %.3f ms, binarize %.3f ms\n",
                fastest(read_t), fastest(find_t), fastest(bin_t));
    const bool ok_find =
        bench::report_ratio(QStringLiteral("find_color"), find_ms / read_ms, TARGET);
    const bool ok_bin = bench::report_ratio(QStringLiteral("binarize"), bin_ms / read_ms, TARGET);
    return ok_find && ok_bin ? 0 : 1;
}
