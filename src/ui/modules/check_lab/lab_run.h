#pragma once

#include "core/screen_match/check_batch.h"
#include "ui/modules/check_lab/lab_row.h"
#include "ui/modules/check_lab/lab_source.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

class QThread;

// Runs one check over the lab's screenshots on a worker thread: lists the folder and reads the
// labels there (both may take a while), reports the rows, then each image as it is done, in
// order, in the GUI thread. The screen calls of every run are analysed. Cancelling stops the
// running check at its next instruction and skips the images not started.
class LabRun : public QObject
{
    Q_OBJECT

public:
    explicit LabRun(QObject *parent = nullptr);
    // Cancels and waits for the worker (a check stops within its limits).
    ~LabRun() override;

    // Checks the body compiles in a sandbox; the compiler's message when it does not.
    static QString check_body(const QString &name, const QByteArray &body);

    // False when a run is under way.
    bool start(const LabSource &source, const QString &name, const QByteArray &body);
    void cancel();
    bool is_running() const { return m_thread != nullptr; }

    // The rows of a source with their labels, and notes on what could not be read (run on the
    // worker; public for tests).
    static QList<LabRow> list_rows(const LabSource &source, const QString &check,
                                   QStringList *notes);

Q_SIGNALS:
    void listed(const QList<LabRow> &rows, const QStringList &notes);
    void image_done(int index, const screen_match::ImageResult &result);
    // After the last image (also after a cancel).
    void finished(bool cancelled);

private:
    void on_thread_finished();

    QThread *m_thread = nullptr;
    std::atomic<bool> m_cancel{false};
};
