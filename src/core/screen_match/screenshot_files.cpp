/*
 * Lists the screenshot images under a folder and decodes screenshots from a file or from bytes in
 * memory. list_images first checks that the folder exists, is a folder and is readable. It then
 * walks every level below it, keeps names with an image suffix outside hidden paths, stops at
 * MAX_IMAGES and sorts what it kept. load_image_file and decode_image both end in decode_checked,
 * so bytes from a file and bytes from memory pass the same input check before QImageReader sees
 * them.
 */
#include "core/screen_match/screenshot_files.h"

#include "core/image_ops/image_input_check.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace screen_match {

bool is_image_name(const QString &name)
{
    static const QStringList suffixes = {QStringLiteral(".png"), QStringLiteral(".jpg"),
                                         QStringLiteral(".jpeg"), QStringLiteral(".bmp"),
                                         QStringLiteral(".webp")};
    // The suffix test ignores case, so "SHOT.PNG" matches, while "shot.png.txt" does not.
    return std::any_of(suffixes.begin(), suffixes.end(), [&name](const QString &suffix) {
        return name.endsWith(suffix, Qt::CaseInsensitive);
    });
}

ImageListing list_images(const QString &dir)
{
    ImageListing listing;
    const QFileInfo info(dir);
    if (!info.exists()) {
        listing.error = QStringLiteral("文件夹不存在: %1").arg(dir);
        return listing;
    }
    if (!info.isDir()) {
        listing.error = QStringLiteral("不是文件夹: %1").arg(dir);
        return listing;
    }
    if (!info.isReadable()) {
        listing.error = QStringLiteral("无法读取文件夹: %1").arg(dir);
        return listing;
    }
    const QDir root(info.absoluteFilePath());
    QDirIterator it(root.path(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo file = it.fileInfo();
        if (!is_image_name(file.fileName()))
            continue;
        // Relative paths use "/", which the hidden test relies on: ".x.png" starts with a dot, and
        // "a/.cache/x.png" contains "/.", so both are skipped.
        const QString relative = root.relativeFilePath(file.filePath());
        // Hidden files and anything inside a hidden folder are skipped.
        if (relative.startsWith(QLatin1Char('.')) || relative.contains(QStringLiteral("/.")))
            continue;
        // The limit is checked before appending, so a truncated listing holds exactly MAX_IMAGES
        // paths, the first ones in the walk's order.
        if (listing.paths.size() >= MAX_IMAGES) {
            listing.truncated = true;
            break;
        }
        listing.paths.append(relative);
    }
    // Sorting happens after the walk, so the order does not depend on the order in which the file
    // system returns entries.
    std::sort(listing.paths.begin(), listing.paths.end());
    return listing;
}

namespace {

DecodedImage decode_checked(const QByteArray &bytes)
{
    DecodedImage decoded;
    // An empty string from check_bytes means the bytes were accepted; any other text ends the
    // decode before the reader runs.
    decoded.error = image_input_check::check_bytes(bytes);
    if (!decoded.error.isEmpty())
        return decoded;
    // Wrapping the bytes in a buffer lets QImageReader pick the format from the content, since
    // there is no file name to go by.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    decoded.image = reader.read();
    if (decoded.image.isNull())
        decoded.error = QStringLiteral("无法解码图像: %1").arg(reader.errorString());
    return decoded;
}

} // namespace

DecodedImage load_image_file(const QString &path)
{
    QByteArray bytes;
    // An empty reason means the whole file was read into `bytes`.
    const QString why = image_input_check::read_file(path, bytes);
    if (!why.isEmpty())
        return {QImage(), why};
    return decode_checked(bytes);
}

DecodedImage decode_image(const QByteArray &bytes)
{
    return decode_checked(bytes);
}

} // namespace screen_match
