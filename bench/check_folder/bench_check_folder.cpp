/*
 * Writes 200 generated screenshots and a five-check Lua file into a temporary folder, then times
 * the qrv-check program over that folder against decoding the same files alone on the same number
 * of threads, and reports the ratio of the two medians against the target. Screenshots are written
 * by worker threads that share one atomic index, so each file is made once. One untimed decode
 * pass comes before the timed runs. A run where qrv-check exits non-zero or prints the wrong
 * number of lines ends the program with 1.
 */
#include "common/bench_support.h"
#include "common/phone_screen.h"
#include "core/image_ops/image_encoding.h"
#include "core/image_ops/image_input_check.h"
#include "core/screen_match/screenshot_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

// qrv-check with five checks over 200 full-size screenshots, against decoding the same files
// alone on as many threads: decoding should be most of the run.
namespace {

constexpr int IMAGES = 200;
constexpr int RUNS = 3;
// The passing bound on check time divided by decode time: a 1300 ms check against 1000 ms of
// decoding just passes, 1301 ms fails.
constexpr double TARGET = 1.3;

// Five checks of the kinds the picker generates: a colour test, searches in a region and over
// the whole screen (no match: every anchor looked at), an image search in a region, and a pixel.
QByteArray checks_file(const QString &template_hex)
{
    return QStringLiteral(R"lua(
check("title bar", function()
    return screen.is_colors({{ 20, 120, 0x1E88E5 }, { 1000, 220, 0x1E88E5 }, { 10, 40, 0x212121 }}, 90)
end)
check("first avatar", function()
    return screen.find_color({{ 0, 0, 0xFAFAFA }, { 40, 40, 0x212121 }, { 80, 0, 0xFAFAFA }}, 90, 0, 250, 400, 600)
end)
check("missing button", function()
    local x, y = screen.find_color({
        { 300, 1900, 0xFAFAFA }, { 320, 1910, 0x1E88E5 }, { 340, 1910, 0x1E88E5 },
        { 360, 1910, 0xFFFFFF }, { 380, 1910, 0x1E88E5 }, { 600, 1930, 0x1565C0 } }, 90)
    return x, y
end)
check("home tab", function()
    return screen.find_image("%1", 90, 60, 2180, 300, 2339)
end)
check("status bar", function()
    return screen.get_color(5, 5) == 0x212121
end)
)lua")
        .arg(template_hex)
        .toUtf8();
}

double decode_all(const QStringList &files, int threads)
{
    std::atomic<int> next{0};
    std::atomic<qint64> sink{0};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            // Each thread takes the next index with an atomic post-increment, so no file is
            // decoded twice and faster threads take more files; a thread stops once the counter
            // passes the list's size.
            for (int i = next++; i < files.size(); i = next++) {
                const screen_match::DecodedImage decoded = screen_match::load_image_file(files[i]);
                // Adding each width to an atomic keeps every decode's result in use.
                sink += decoded.image.width();
            }
        });
    }
    for (std::thread &thread : pool)
        thread.join();
    return double(timer.nsecsElapsed()) / 1e6;
}

double run_check(const QString &checks, const QString &dir, int *status)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(QRV_CHECK_PROGRAM), {QStringLiteral("--json"), checks, dir});
    // A wait of -1 has no time-out, so the timer covers the whole run of qrv-check, start-up
    // included.
    process.waitForFinished(-1);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    *status = process.exitCode();
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    // Splitting on newlines must give exactly 200 × 5 + 1 = 1001 pieces; any other count sets the
    // status to -1, so main stops even when the exit code was 0.
    if (lines.size() != IMAGES * 5 + 1)
        *status = -1;
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const auto home = bench::isolate_home();
    QTemporaryDir dir;
    const QString shots = dir.path() + QStringLiteral("/shots");
    QDir().mkpath(shots);
    image_input_check::install_allocation_limit();

    // The screenshots are made here, in parallel, and never committed.
    QElapsedTimer made;
    made.start();
    std::atomic<int> next{0};
    std::vector<std::thread> writers;
    // Clamped to at least one thread; the same count drives the writers here and decode_all later,
    // so both sides of the ratio use equal parallelism.
    const int threads = std::max(1, QThread::idealThreadCount());
    QString template_hex;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&] {
            for (int i = next++; i < IMAGES; i = next++) {
                const QImage screen = bench::phone_screen(quint32(1000 + i));
                // Names are zero-padded to three digits (shot_007), so the name-sorted listing
                // below follows seed order.
                QFile file(shots + QStringLiteral("/shot_%1.png").arg(i, 3, 10, QLatin1Char('0')));
                if (file.open(QIODevice::WriteOnly))
                    file.write(image_ops::image_to_png_bytes(screen));
            }
        });
    }
    // All writers must finish before the template is cut and the file list is read.
    for (std::thread &w : writers)
        w.join();
    // Cut from the screen of seed 1000, the same screen shot_000 is drawn from, so the home tab
    // search has a real source among the files.
    template_hex = image_ops::get_rect_png_hex(bench::phone_screen(1000), 95, 2205, 175, 2285);
    const QString checks = dir.path() + QStringLiteral("/checks.lua");
    QFile file(checks);
    // A checks file that cannot be opened or written ends the benchmark with 1 before any timing.
    if (!file.open(QIODevice::WriteOnly) || file.write(checks_file(template_hex)) < 0)
        return 1;
    file.close();
    std::printf("made %d screenshots of %dx%d in %.1f s\n", IMAGES, bench::SCREEN_WIDTH,
                bench::SCREEN_HEIGHT, double(made.elapsed()) / 1000);

    QStringList files;
    for (const QString &name : QDir(shots).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        files.append(shots + QLatin1Char('/') + name);

    std::vector<double> decode_ms, check_ms;
    decode_all(files, threads); // the file cache warmed for both
    // Each run decodes and then checks back to back, so passing load on the machine falls on both
    // sides alike.
    for (int run = 0; run < RUNS; ++run) {
        decode_ms.push_back(decode_all(files, threads));
        int status = 0;
        check_ms.push_back(run_check(checks, shots, &status));
        if (status != 0) {
            std::printf("qrv-check did not answer every check (status %d)\n", status);
            return 1;
        }
    }
    // With RUNS at 3, each median is the middle of three runs.
    const double decode = bench::median(decode_ms), check = bench::median(check_ms);
    std::printf("%d screenshots on %d threads, medians of %d runs: decoding alone %.0f ms, "
                "qrv-check with 5 checks %.0f ms\n",
                IMAGES, threads, RUNS, decode, check);
    return bench::report_ratio(QStringLiteral("check_folder"), check / decode, TARGET) ? 0 : 1;
}
