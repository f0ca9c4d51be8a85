/*
 * Runs one check over a LabSource on a QThread created for each start. The worker lists the rows
 * and their labels and posts listed. It then hands the images to CheckBatch and posts image_done
 * for each result. Every signal is posted with a queued invokeMethod on this object, so receivers
 * get them in the thread that owns LabRun. The atomic m_cancel is the only state the worker and
 * the owner share. m_thread is touched only on the owner's side, where on_thread_finished deletes
 * it and emits finished.
 */
#include "ui/modules/check_lab/lab_run.h"

#include "core/screen_match/screenshot_files.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <algorithm>

using namespace screen_match;

LabRun::LabRun(QObject *parent) : QObject(parent) {}

LabRun::~LabRun()
{
    // Sets the cancel flag before waiting, so the batch can stop early instead of running every
    // image. The queued finished slot is never reached after this object is gone.
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

QString LabRun::check_body(const QString &name, const QByteArray &body)
{
    // Compiles into a throwaway suite; an empty string means the body was accepted.
    CheckSuite suite;
    QString error;
    if (!suite.add_check(name, body, &error))
        return error;
    return {};
}

QList<LabRow> LabRun::list_rows(const LabSource &source, const QString &check, QStringList *notes)
{
    QList<LabRow> rows;
    QHash<QString, LabelsFile> labels;
    // Reads each folder's labels file at most once per call, caching it by folder. A broken file
    // is therefore noted only when first read.
    const auto labels_in = [&](const QString &dir) -> const LabelsFile & {
        auto it = labels.find(dir);
        if (it == labels.end()) {
            it = labels.insert(dir, LabelsFile::read(dir));
            if (it->is_broken()) {
                notes->append(QStringLiteral("标注文件 %1 有误（%2），这次不用其中的标注；改动标注时"
                                             "会先把它另存一份")
                                  .arg(LabelsFile::path_in(dir), it->error()));
            }
        }
        return *it;
    };
    // A folder takes precedence: when one is set, the tabs are not looked at.
    if (!source.folder.isEmpty()) {
        const QString dir = QDir(source.folder).absolutePath();
        const ImageListing listing = list_images(dir);
        if (!listing.error.isEmpty())
            notes->append(listing.error);
        if (listing.truncated)
            notes->append(QStringLiteral("文件夹里的图像超过 %1 张，只测试前 %1 张").arg(MAX_IMAGES));
        const LabelsFile &file = labels_in(dir);
        for (const QString &relative : listing.paths) {
            LabRow row;
            row.name = relative;
            // Folder rows are keyed by their path relative to the chosen folder. Tab rows are
            // keyed by bare file name in the file's own directory.
            row.path = QDir(dir).filePath(relative);
            row.label_dir = dir;
            row.label_key = relative;
            row.label = file.label(check, relative);
            rows.append(row);
        }
        return rows;
    }
    bool unsaved = false;
    for (const LabImage &tab : source.tabs) {
        LabRow row;
        row.name = tab.name;
        row.image = tab.image;
        row.tab = tab.tab;
        // A tab without a file has no label folder, so its label stays NONE.
        if (!tab.path.isEmpty()) {
            const QFileInfo info(tab.path);
            row.label_dir = info.absolutePath();
            row.label_key = info.fileName();
            row.label = labels_in(row.label_dir).label(check, row.label_key);
        } else {
            unsaved = true;
        }
        rows.append(row);
    }
    if (unsaved)
        notes->append(QStringLiteral("没有文件的截图，标注只在本次有效"));
    return rows;
}

bool LabRun::start(const LabSource &source, const QString &name, const QByteArray &body)
{
    // Only one run at a time; a second start is refused rather than queued.
    if (m_thread)
        return false;
    m_cancel = false;
    // One worker less than the machine has, so the window keeps a core.
    const int workers = std::max(1, QThread::idealThreadCount() - 1);
    // Source, name and body are captured by value, so the caller's copies may change or go away
    // while the worker runs.
    m_thread = QThread::create([this, source, name, body, workers] {
        QStringList notes;
        const QList<LabRow> rows = list_rows(source, name, &notes);
        QList<ImageJob> jobs;
        // Jobs keep the rows' order, so the index in image_done is also a row index.
        for (const LabRow &row : rows)
            jobs.append(ImageJob{row.name, row.path, row.image});
        QMetaObject::invokeMethod(
            this, [this, rows, notes] { Q_EMIT listed(rows, notes); }, Qt::QueuedConnection);
        const QString template_root = source.folder;
        // The factory builds a new suite on each call. It uses the folder as template root, which
        // is empty for tab sources, and returns null with the compile error when the body is
        // rejected.
        CheckBatch batch(
            [&](QString *error) -> std::unique_ptr<CheckSuite> {
                auto suite = std::make_unique<CheckSuite>();
                suite->set_template_root(template_root);
                if (!suite->add_check(name, body, error))
                    return nullptr;
                return suite;
            },
            workers);
        batch.set_analysis(true);
        batch.set_cancel_flag(&m_cancel);
        // Each result is moved into the queued lambda rather than copied.
        batch.run(jobs, [this](int index, ImageResult &&result) {
            QMetaObject::invokeMethod(
                this,
                [this, index, result = std::move(result)] { Q_EMIT image_done(index, result); },
                Qt::QueuedConnection);
        });
    });
    m_thread->setObjectName(QStringLiteral("check-lab"));
    // Queued so the cleanup runs in this object's thread, which owns m_thread.
    connect(m_thread, &QThread::finished, this, &LabRun::on_thread_finished, Qt::QueuedConnection);
    m_thread->start();
    return true;
}

void LabRun::cancel()
{
    // Only raises the flag; finished still follows once the worker returns.
    m_cancel = true;
}

void LabRun::on_thread_finished()
{
    if (!m_thread)
        return;
    // Waits so the thread has fully exited before it is deleted.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    // Reports whether a cancel was requested, even if it arrived after the last image was done.
    Q_EMIT finished(m_cancel.load());
}
