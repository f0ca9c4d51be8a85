#pragma once

#include "core/screen_match/check_analysis.h"
#include "core/screen_match/check_suite.h"
#include "core/screen_match/pixel_grid.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace screen_match {

// One image of a batch: a file, or an image already in memory (`path` empty).
struct ImageJob
{
    QString name;
    QString path;
    QImage image;
};

// What every check did on one image; `load_error` when the image could not be had.
struct ImageResult
{
    QString name;
    QString load_error;
    QSize size;
    QList<CheckRun> runs;
    QList<CheckAnalysis> analyses; // one per run, when asked for
};

// Runs the checks of a suite over many images on several threads, each thread with a suite of
// its own, and hands the results over in image order on the calling thread.
class CheckBatch
{
public:
    // Makes a worker's suite; a null suite (with the reason) fails every image of that worker.
    using SuiteMaker = std::function<std::unique_ptr<CheckSuite>(QString *error)>;
    using Deliver = std::function<void(int index, ImageResult &&result)>;

    CheckBatch(SuiteMaker make_suite, int workers);

    // Records each run's screen calls and analyses them (the lab's view); off for plain runs.
    void set_analysis(bool on) { m_analysis = on; }
    // Images not started when this turns true are delivered as cancelled.
    void set_cancel_flag(const std::atomic<bool> *cancel) { m_cancel = cancel; }

    void run(const QList<ImageJob> &jobs, const Deliver &deliver);

private:
    SuiteMaker m_make_suite;
    int m_workers;
    bool m_analysis = false;
    const std::atomic<bool> *m_cancel = nullptr;
};

} // namespace screen_match
