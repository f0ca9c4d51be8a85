#pragma once

#include "core/screen_match/labels_file.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

// Writes the lab's label changes to the labels files one after another on a thread of its own
// (a large labels file must not hold the window up), and says how each went.
class LabelWriter : public QObject
{
    Q_OBJECT

public:
    explicit LabelWriter(QObject *parent = nullptr);
    // Waits for the writes still queued.
    ~LabelWriter() override;

    void write(const QString &dir, const QString &check, const QString &image,
               screen_match::LabelsFile::Label label);
    bool wait_for_done(int timeout_ms) { return m_pool.waitForDone(timeout_ms); }

Q_SIGNALS:
    // `backup` names the copy of a broken file made before this write, when one was made.
    void written(const QString &image, bool ok, const QString &error, const QString &backup);

private:
    QThreadPool m_pool;
};
