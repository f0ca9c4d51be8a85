/*
 * Supplies the images /snapshot serves and the screen a device script inspects. open picks one of
 * three modes: a drawn PNG made on a background thread into a shared future, one fixed file read
 * once, or a folder's image files served in turn. next hands out the bytes for each request and,
 * in folder mode, records them as the current screen under a mutex. current_image decodes the
 * current screen lazily, so script threads read the last picture served.
 */
#include "screenshot_source.h"

#include "core/screen_match/screenshot_files.h"

#include <QBrush>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

namespace {

// The content type goes by the suffix alone; any suffix other than jpg, jpeg or bmp is labelled
// PNG.
QByteArray content_type_for(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return QByteArrayLiteral("image/jpeg");
    if (suffix == QLatin1String("bmp"))
        return QByteArrayLiteral("image/bmp");
    return QByteArrayLiteral("image/png");
}

QByteArray read_image_file(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return {};
    }
    if (file.size() > ScreenshotSource::MAX_FILE_BYTES) {
        *error = QStringLiteral("%1 is larger than %2 bytes")
                     .arg(path)
                     .arg(ScreenshotSource::MAX_FILE_BYTES);
        return {};
    }
    QByteArray bytes = file.readAll();
    // An empty file is reported through error, and callers treat empty bytes as a failure.
    if (bytes.isEmpty())
        *error = QStringLiteral("%1 is empty").arg(path);
    return bytes;
}

} // namespace

bool ScreenshotSource::open(const QString &path, const NodeTree &tree, const QString &device_name,
                            QString *error)
{
    // Clears the file list and the fixed bytes left by any earlier open.
    m_files.clear();
    m_fixed.clear();
    if (path.isEmpty()) {
        // The tree and the name are captured by value, so the drawing thread does not depend on
        // the caller's objects; share() lets both next and current_image call get().
        m_drawn = std::async(std::launch::async, [tree, device_name] {
                      return draw(tree, device_name);
                  }).share();
        m_fixed_type = QByteArrayLiteral("image/png");
        return true;
    }
    const QFileInfo info(path);
    if (info.isDir()) {
        // Only files with these suffixes are listed, sorted by name, which fixes the rotation
        // order; other files in the folder are ignored.
        const QStringList names = QDir(path).entryList(
            {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
             QStringLiteral("*.bmp"), QStringLiteral("*.PNG"), QStringLiteral("*.JPG")},
            QDir::Files, QDir::Name);
        for (const QString &name : names)
            m_files.append(QDir(path).filePath(name));
        if (m_files.isEmpty()) {
            *error = QStringLiteral("no images in %1").arg(path);
            return false;
        }
        return true;
    }
    m_fixed = read_image_file(path, error);
    m_fixed_type = content_type_for(path);
    // For a single file, success means non-empty bytes; read_image_file has already filled in
    // error otherwise.
    return !m_fixed.isEmpty();
}

QByteArray ScreenshotSource::next(QByteArray *content_type, QString *error)
{
    // The first request waits for the drawing to finish, then keeps the bytes in m_fixed so later
    // calls return at once.
    if (m_drawn.valid() && m_fixed.isEmpty())
        m_fixed = m_drawn.get();
    if (!m_fixed.isEmpty()) {
        *content_type = m_fixed_type;
        return m_fixed;
    }
    if (m_files.isEmpty())
        return {};
    // With three files the index runs 0, 1, 2, 0 and so on; it advances even when the file turns
    // out to be unreadable.
    const QString path = m_files.at(m_index % m_files.size());
    m_index = (m_index + 1) % m_files.size();
    *content_type = content_type_for(path);
    QByteArray bytes = read_image_file(path, error);
    // Only an image that was read successfully replaces the current screen, so a bad file leaves
    // scripts seeing the previous one.
    if (!bytes.isEmpty()) {
        QMutexLocker lock(&m_current_mutex);
        m_current_bytes = bytes;
        m_current_decoded = false;
    }
    return bytes;
}

QImage ScreenshotSource::current_image()
{
    QMutexLocker lock(&m_current_mutex);
    // Before any folder image has been served, the fallback is the image next would serve first:
    // the drawn screen (waiting for it if needed), the fixed file, or the folder's first file.
    if (m_current_bytes.isEmpty()) {
        if (m_drawn.valid())
            m_current_bytes = m_drawn.get();
        else if (!m_fixed.isEmpty())
            m_current_bytes = m_fixed;
        else if (!m_files.isEmpty()) {
            QString ignored;
            m_current_bytes = read_image_file(m_files.first(), &ignored);
        }
        m_current_decoded = false;
    }
    // Decoding runs only when the bytes have changed since the last decode.
    if (!m_current_decoded) {
        m_current_image = screen_match::decode_image(m_current_bytes).image;
        m_current_decoded = true;
    }
    return m_current_image;
}

QByteArray ScreenshotSource::draw(const NodeTree &tree, const QString &device_name)
{
    QImage image(DRAWN_WIDTH, DRAWN_HEIGHT, QImage::Format_RGB32);
    // Bands of known colours, so a pick on the drawn screen has a predictable answer.
    for (int y = 0; y < DRAWN_HEIGHT; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Each band is 90 pixels tall. Band 2 (y from 180 to 269) gets red 80 and blue 194, while
        // green rises from 0 at x 0 to 255 in the last column.
        const int band = y / 90;
        for (int x = 0; x < DRAWN_WIDTH; ++x)
            line[x] = qRgb((band * 40) & 0xff, (x * 255) / (DRAWN_WIDTH - 1), (band * 97) & 0xff);
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const NodeTree::Node &node : tree.nodes()) {
        // Nodes whose bounds are missing or have no positive size are skipped; clickable nodes are
        // filled blue and all other nodes are only outlined in white.
        if (!node.has_bounds || node.bounds.width() <= 0 || node.bounds.height() <= 0)
            continue;
        painter.setPen(QPen(QColor(255, 255, 255), 3));
        painter.setBrush(node.clickable ? QBrush(QColor(0, 120, 215)) : QBrush(Qt::NoBrush));
        painter.drawRect(node.bounds);
    }
    // A photo-like area of fine noise, so the PNG has the weight of a real screenshot.
    quint32 seed = 12345;
    for (int y = 1300; y < 1900; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 40; x < 1040; ++x) {
            // A linear congruential generator with a fixed seed, so the noise, and with it the
            // PNG, comes out the same on every run.
            seed = seed * 1664525u + 1013904223u;
            // Keeps the top six bits of the seed.
            const int n = int(seed >> 26); // 0..63
            line[x] = qRgb(120 + n, 80 + n / 2, 160 - n);
        }
    }
    // Text would need a font database and so a GUI application; a per-name stripe tells two
    // simulated devices' screens apart instead.
    const uint hash = qHash(device_name);
    // The low 24 bits of the name's hash give the stripe its colour.
    painter.fillRect(QRect(0, DRAWN_HEIGHT - 40, DRAWN_WIDTH, 40),
                     QColor::fromRgb(hash & 0xffffff));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
