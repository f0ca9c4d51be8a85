#pragma once

#include "node_tree.h"

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <future>

// What /snapshot serves: one image file, the images of a folder in turn, or a drawn screen.
class ScreenshotSource
{
public:
    static constexpr int DRAWN_WIDTH = 1080;
    static constexpr int DRAWN_HEIGHT = 2340;
    // Image files larger than this are not served.
    static constexpr qint64 MAX_FILE_BYTES = 64 * 1024 * 1024;

    // `path` empty: draw a screen with the tree's elements on it (on a thread of its own, so
    // the device is ready before the picture is).
    bool open(const QString &path, const NodeTree &tree, const QString &device_name,
              QString *error);

    // The next image's bytes and content type; empty bytes (and `error`) when it cannot be read.
    QByteArray next(QByteArray *content_type, QString *error);

    // The screen a script on the device sees: the image /snapshot served last (before the first
    // request, the one it would serve first), decoded once per change; null when there is none.
    // Safe to call from a script's thread.
    QImage current_image();

    // The deterministic drawn screen as PNG bytes.
    static QByteArray draw(const NodeTree &tree, const QString &device_name);

private:
    std::shared_future<QByteArray> m_drawn;
    QByteArray m_fixed;
    QByteArray m_fixed_type;
    QStringList m_files;
    int m_index = 0;

    // What current_image() answers, under its own lock (next() runs on the main thread).
    QMutex m_current_mutex;
    QByteArray m_current_bytes;
    QImage m_current_image;
    bool m_current_decoded = false;
};
