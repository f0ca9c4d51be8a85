/*
 * Reads, queries and rewrites a folder's labels file. read_raw() checks the file's existence, kind
 * and size, parses it, and has validate() check the version and every label word. read() keeps the
 * labels only when nothing was wrong. set_label() reads the file again itself instead of trusting
 * a LabelsFile read earlier. It changes one entry and writes the whole root back through
 * QSaveFile, so any other top-level keys the file held are kept.
 */
#include "core/screen_match/labels_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace screen_match {

namespace {

const QString MATCH = QStringLiteral("match");
const QString NO_MATCH = QStringLiteral("nomatch");

// The labels object of a parsed file, or the reason the file does not follow the format.
QString validate(const QJsonDocument &doc, QJsonObject *labels)
{
    if (!doc.isObject())
        return QStringLiteral("内容不是 JSON 对象");
    const QJsonObject root = doc.object();
    // A missing version, or the string "1", is refused here.
    if (root.value(QStringLiteral("version")) != QJsonValue(1))
        return QStringLiteral("version 应为 1");
    const QJsonValue value = root.value(QStringLiteral("labels"));
    // A file without "labels" is valid and holds no labels.
    if (value.isUndefined()) {
        *labels = {};
        return {};
    }
    if (!value.isObject())
        return QStringLiteral("labels 应为对象");
    const QJsonObject all = value.toObject();
    for (auto check = all.begin(); check != all.end(); ++check) {
        if (!check->isObject())
            return QStringLiteral("检查 \"%1\" 的标注应为对象").arg(check.key());
        const QJsonObject images = check->toObject();
        for (auto image = images.begin(); image != images.end(); ++image) {
            // toString() gives an empty string for a value that is not a string, so a number or
            // null label is refused here too.
            const QString word = image->toString();
            if (word != MATCH && word != NO_MATCH) {
                return QStringLiteral("检查 \"%1\" 对 %2 的标注应为 \"match\" 或 \"nomatch\"")
                    .arg(check.key(), image.key());
            }
        }
    }
    *labels = all;
    return {};
}

struct RawFile
{
    bool exists = false;
    QJsonObject root;
    QJsonObject labels;
    QString error;
};

RawFile read_raw(const QString &path)
{
    RawFile raw;
    const QFileInfo info(path);
    if (!info.exists())
        return raw;
    raw.exists = true;
    if (!info.isFile()) {
        raw.error = QStringLiteral("不是普通文件");
        return raw;
    }
    // The size is checked before reading, so an oversized file is never loaded. The read itself is
    // also capped at MAX_BYTES in case the file grew in between.
    if (info.size() > LabelsFile::MAX_BYTES) {
        raw.error = QStringLiteral("文件过大");
        return raw;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        raw.error = QStringLiteral("无法读取: %1").arg(file.errorString());
        return raw;
    }
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(LabelsFile::MAX_BYTES), &parse_error);
    if (parse_error.error != QJsonParseError::NoError) {
        raw.error = QStringLiteral("JSON 有误（第 %1 字节）: %2")
                        .arg(parse_error.offset)
                        .arg(parse_error.errorString());
        return raw;
    }
    // root is kept only for a valid file; set_label builds the new file on it.
    raw.error = validate(doc, &raw.labels);
    if (raw.error.isEmpty())
        raw.root = doc.object();
    return raw;
}

} // namespace

QString LabelsFile::path_in(const QString &dir)
{
    return QDir(dir).filePath(file_name());
}

LabelsFile LabelsFile::read(const QString &dir)
{
    const RawFile raw = read_raw(path_in(dir));
    LabelsFile labels;
    labels.m_exists = raw.exists;
    labels.m_error = raw.error;
    // A broken file leaves m_labels empty, so label() answers NONE for everything while error()
    // says why.
    if (raw.error.isEmpty())
        labels.m_labels = raw.labels;
    return labels;
}

LabelsFile::Label LabelsFile::label(const QString &check, const QString &image) const
{
    // A missing check, a missing image or a value of another type all end up as NONE.
    const QString word = m_labels.value(check).toObject().value(image).toString();
    if (word == MATCH)
        return Label::MATCH;
    if (word == NO_MATCH)
        return Label::NO_MATCH;
    return Label::NONE;
}

QJsonObject LabelsFile::labels_of(const QString &check) const
{
    return m_labels.value(check).toObject();
}

int LabelsFile::count() const
{
    int n = 0;
    // Counts labels, not checks: two checks with three images each give 6.
    for (const QJsonValue &images : m_labels)
        n += int(images.toObject().size());
    return n;
}

QString LabelsFile::label_word(Label label)
{
    switch (label) {
    case Label::MATCH:
        return MATCH;
    case Label::NO_MATCH:
        return NO_MATCH;
    case Label::NONE:
        break;
    }
    return {};
}

QString LabelsFile::label_text(Label label)
{
    switch (label) {
    case Label::MATCH:
        return QStringLiteral("应匹配");
    case Label::NO_MATCH:
        return QStringLiteral("不应匹配");
    case Label::NONE:
        break;
    }
    return {};
}

bool LabelsFile::set_label(const QString &dir, const QString &check, const QString &image,
                           Label label, QString *error, QString *backup)
{
    const QString path = path_in(dir);
    RawFile raw = read_raw(path);
    // A broken file is copied aside before anything is written. If the copy fails, nothing is
    // written and the broken content stays in place. QFile::copy does not overwrite, so a second
    // attempt within the same second finds the timestamped name taken and fails.
    if (!raw.error.isEmpty()) {
        // Kept aside under a new name; the labels start afresh.
        const QString aside = path + QStringLiteral(".broken-") +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (!QFile::copy(path, aside)) {
            *error = QStringLiteral("标注文件已损坏，且无法另存一份: %1").arg(aside);
            return false;
        }
        if (backup)
            *backup = aside;
        // From here on the file is treated as missing: the new root holds only the version and
        // this one label.
        raw = RawFile();
    }
    QJsonObject root = raw.root;
    QJsonObject labels = raw.labels;
    QJsonObject images = labels.value(check).toObject();
    const QString word = label_word(label);
    // NONE maps to an empty word and a missing entry reads as an empty string. So removing an
    // absent label returns true without writing, even right after a broken file was set aside.
    if (images.value(image).toString() == word)
        return true;
    if (label == Label::NONE)
        images.remove(image);
    else
        images.insert(image, word);
    // A check left without images is dropped, so the file holds no empty check objects.
    if (images.isEmpty())
        labels.remove(check);
    else
        labels.insert(check, images);
    // The version is written every time, so a newly created file gets it too.
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("labels"), labels);

    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("无法写入标注文件 %1: %2").arg(path, file.errorString());
        return false;
    }
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        *error = QStringLiteral("无法写入标注文件 %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace screen_match
