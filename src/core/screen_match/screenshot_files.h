#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace screen_match {

// The image files below a folder at any depth (".png", ".jpg", ".jpeg", ".bmp", ".webp", any
// case; hidden entries and links to folders skipped), as paths relative to it written with "/",
// in code-point order.
struct ImageListing
{
    QStringList paths;
    QString error;          // the folder cannot be listed
    bool truncated = false; // more than MAX_IMAGES were found; the first ones are listed
};
inline constexpr qsizetype MAX_IMAGES = 100000;
ImageListing list_images(const QString &dir);
bool is_image_name(const QString &name);

// A screenshot decoded under the picker's header limits; `error` says why there is no image.
struct DecodedImage
{
    QImage image;
    QString error;
};
DecodedImage load_image_file(const QString &path);
DecodedImage decode_image(const QByteArray &bytes);

} // namespace screen_match
