/*
 * Runs every check of a suite over a list of images on worker threads and hands the results to the
 * caller in job order on the calling thread. Each worker builds its own suite, takes job indices
 * from a shared atomic counter and parks each result in that job's slot. The caller waits on each
 * slot in turn, delivers it, then joins the workers.
 */
#include "core/screen_match/check_batch.h"

#include "core/screen_match/screenshot_files.h"

#include <QMutex>
#include <QWaitCondition>

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

namespace screen_match {

namespace {

// Results that finished out of order wait here until their turn.
struct Pending
{
    QMutex mutex;
    QWaitCondition ready;
    std::vector<std::optional<ImageResult>> results;
};

} // namespace

// At least one worker, even for a zero or negative count.
CheckBatch::CheckBatch(SuiteMaker make_suite, int workers)
    : m_make_suite(std::move(make_suite)), m_workers(std::max(1, workers))
{
}

void CheckBatch::run(const QList<ImageJob> &jobs, const Deliver &deliver)
{
    if (jobs.isEmpty())
        return;
    Pending pending;
    pending.results.resize(size_t(jobs.size()));
    std::atomic<int> next{0};

    auto work = [&] {
        QString suite_error;
        // One suite per thread, so no suite is shared; when building fails, every job that thread
        // takes reports the build error.
        std::unique_ptr<CheckSuite> suite = m_make_suite(&suite_error);
        if (suite)
            suite->set_cancel_flag(m_cancel);
        for (int i = next++; i < jobs.size(); i = next++) {
            const ImageJob &job = jobs[i];
            ImageResult result;
            result.name = job.name;
            // A cancelled job still gets a result carrying a cancel message, so the caller's wait
            // on its slot ends.
            if (m_cancel && m_cancel->load()) {
                result.load_error = QStringLiteral("已取消");
            } else if (!suite) {
                result.load_error = suite_error;
            } else {
                QImage image = job.image;
                // A file path wins over the in-memory image; a decode error skips the checks but
                // still yields a result.
                if (!job.path.isEmpty()) {
                    DecodedImage decoded = load_image_file(job.path);
                    image = std::move(decoded.image);
                    result.load_error = decoded.error;
                }
                if (result.load_error.isEmpty()) {
                    const PixelGrid grid(image);
                    result.size = QSize(grid.width(), grid.height());
                    suite->bind(grid.image());
                    for (int c = 0; c < suite->names().size(); ++c) {
                        result.runs.append(suite->run(c, m_analysis));
                        if (m_analysis)
                            result.analyses.append(analyse_check(grid, result.runs.last().trace));
                    }
                    suite->unbind();
                }
            }
            QMutexLocker lock(&pending.mutex);
            pending.results[size_t(i)] = std::move(result);
            pending.ready.wakeAll();
        }
    };

    // Never more threads than jobs.
    const int count = std::min<int>(m_workers, int(jobs.size()));
    std::vector<std::thread> threads;
    threads.reserve(size_t(count));
    for (int t = 0; t < count; ++t)
        threads.emplace_back(work);
    for (int i = 0; i < jobs.size(); ++i) {
        ImageResult result;
        {
            QMutexLocker lock(&pending.mutex);
            // Slot i is awaited even when later slots are done, so one slow image holds back those
            // after it.
            while (!pending.results[size_t(i)])
                pending.ready.wait(&pending.mutex);
            result = std::move(*pending.results[size_t(i)]);
            pending.results[size_t(i)].reset();
        }
        // Delivery runs outside the lock, so workers keep storing results meanwhile.
        deliver(i, std::move(result));
    }
    // The workers capture `pending`, `next` and `jobs` by reference, so they are joined before
    // these go out of scope.
    for (std::thread &thread : threads)
        thread.join();
}

} // namespace screen_match
