#include "common/bench_support.h"
#include "common/phone_screen.h"
#include "core/app_paths.h"
#include "core/screen_match/template_search.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <vector>

// A 120 x 120 template over a full screenshot through the image search, against OpenCV's
// matchTemplate called directly on images already in its own form.
namespace {

constexpr int RUNS = 9;
constexpr int WARMUP = 1;
constexpr double TARGET = 1.1;

} // namespace

int main()
{
    app_paths::set_base_dir(QStringLiteral(QRV_RUNTIME_DIR));
    const QImage screen = bench::phone_screen(7).convertToFormat(QImage::Format_RGB32);
    const QImage templ = screen.copy(440, 1100, 120, 120);
    const screen_match::PixelGrid grid(screen), templ_grid(templ);

    // The direct call's images, made once outside the timing.
    const cv::Mat screen4(screen.height(), screen.width(), CV_8UC4,
                          const_cast<uchar *>(screen.constBits()), size_t(screen.bytesPerLine()));
    const cv::Mat templ4(templ.height(), templ.width(), CV_8UC4,
                         const_cast<uchar *>(templ.constBits()), size_t(templ.bytesPerLine()));
    cv::Mat screen3, templ3;
    cv::cvtColor(screen4, screen3, cv::COLOR_BGRA2BGR);
    cv::cvtColor(templ4, templ3, cv::COLOR_BGRA2BGR);

    std::vector<double> direct_ms, search_ms, ratios;
    QElapsedTimer timer;
    QPoint found;
    double score = 0;
    for (int run = 0; run < WARMUP + RUNS; ++run) {
        QThread::msleep(5);
        timer.start();
        cv::Mat scores;
        cv::matchTemplate(screen3, templ3, scores, cv::TM_CCOEFF_NORMED);
        const double direct = double(timer.nsecsElapsed()) / 1e6;
        QThread::msleep(5);
        timer.start();
        QString error;
        const std::optional<screen_match::TemplateHit> hit =
            screen_match::find_image(grid, templ_grid, std::nullopt, &error);
        const double search = double(timer.nsecsElapsed()) / 1e6;
        if (!hit) {
            std::printf("image search failed: %s\n", qPrintable(error));
            return 1;
        }
        found = hit->position;
        score = hit->score;
        if (run >= WARMUP) {
            direct_ms.push_back(direct);
            search_ms.push_back(search);
            ratios.push_back(search / direct);
        }
    }
    if (found != QPoint(440, 1100)) {
        std::printf("the template was found at (%d, %d), not (440, 1100)\n", found.x(), found.y());
        return 1;
    }
    const double direct = bench::median(direct_ms), search = bench::median(search_ms);
    std::printf("120x120 template over %dx%d, medians of %d runs: find_image %.1f ms (score %.2f), "
                "matchTemplate directly %.1f ms\n",
                bench::SCREEN_WIDTH, bench::SCREEN_HEIGHT, RUNS, search, score, direct);
    // Each search against the direct call beside it: on a shared machine the load drifts between
    // runs more than the two calls differ.
    return bench::report_ratio(QStringLiteral("find_image"), bench::median(ratios), TARGET) ? 0 : 1;
}
