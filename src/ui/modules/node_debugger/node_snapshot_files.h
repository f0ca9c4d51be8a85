#pragma once

#include "core/node_tree/node_snapshot.h"
#include "core/node_tree/node_tree.h"

#include <QImage>
#include <QObject>
#include <QThreadPool>

// Reads and writes the node debugger's snapshot files on a worker thread of their own, one job
// after another, so neither a large file nor the screenshot in it holds up the window. Results
// come back to the owner's thread as signals.
class NodeSnapshotFiles : public QObject
{
    Q_OBJECT

public:
    struct Opened
    {
        QString path;
        // Empty when the file opened; else why not, in the user's words.
        QString error;
        NodeSnapshot snapshot;
        NodeTree tree;
        QImage screenshot;
    };

    explicit NodeSnapshotFiles(QObject *parent = nullptr);
    // Waits for the job under way; those not begun are dropped.
    ~NodeSnapshotFiles() override;

    void open(const QString &path);
    // Saves the snapshot; a missing PNG is made from `screenshot` (when there is one) first.
    void save(const QString &path, const NodeSnapshot &snapshot, const QImage &screenshot);

    // The whole of opening, on the calling thread.
    static Opened read(const QString &path);

Q_SIGNALS:
    void opened(const NodeSnapshotFiles::Opened &result);
    // `error` is empty when the file was written.
    void saved(const QString &path, const QString &error);

private:
    QThreadPool m_worker;
};
