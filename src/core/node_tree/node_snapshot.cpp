/*
 * Turns a NodeSnapshot into the .qrvsnap bytes and back, and reads, writes and names such files.
 * encode writes the text piece by piece so the device's tree bytes go in unchanged, and falls back
 * to tree_object when tree_json is blank. Reading runs in three steps: read_bytes, then
 * decode_document (JSON, format, version, screenshot, and a tree that is an object), then
 * build_tree, which turns tree_object into a NodeTree. decode and read_file chain these steps and
 * stop at the first failure, whose reason goes to *error.
 */
#include "core/node_tree/node_snapshot.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace node_snapshot {

namespace {

// Only the first 40 characters of the trimmed device name go into a proposed file name.
constexpr int NAME_CHARS = 40;

// For the text a"b Qt writes ["a\"b"]; dropping the first and last byte leaves the quoted, escaped
// string "a\"b".
QByteArray json_string(const QString &text)
{
    // A one-element array is the shortest document Qt writes a string into; drop its brackets.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// An invalid time becomes an empty string, which is written as "" and reads back as an invalid
// QDateTime.
QString iso_time(const QDateTime &taken)
{
    if (!taken.isValid())
        return QString();
    // With its offset, so the file says when it was wherever it is read.
    return taken.toOffsetFromUtc(taken.offsetFromUtc()).toString(Qt::ISODate);
}

// A member that is missing or not a string reads as empty.
QString string_member(const QJsonObject &object, QLatin1String key)
{
    return object.value(key).toString();
}

// Stores the reason and returns false, so each check can end with one return; error must not be
// null.
bool fail(QString *error, const QString &text)
{
    *error = text;
    return false;
}

} // namespace

// The members are written in a fixed order by plain concatenation, so the tree goes in as raw
// bytes.
QByteArray encode(const NodeSnapshot &snapshot)
{
    // Only surrounding whitespace is dropped; a non-blank tree_json goes in as it is, without
    // being parsed.
    QByteArray tree = snapshot.tree_json.trimmed();
    // With no device text, the tree read from a file is written again; an empty tree_object gives
    // {}.
    if (tree.isEmpty())
        tree = QJsonDocument(snapshot.tree_object).toJson(QJsonDocument::Compact);
    QByteArray out;
    // Room for the tree, the screenshot grown by a third in Base64, and 512 bytes for the other
    // members: a 3000-byte PNG reserves 4000 bytes.
    out.reserve(tree.size() + snapshot.screenshot_png.size() * 4 / 3 + 512);
    out += "{\"format\":" + json_string(FORMAT);
    out += ",\"version\":" + QByteArray::number(VERSION);
    out += ",\"device\":{\"name\":" + json_string(snapshot.device_name);
    out += ",\"ip\":" + json_string(snapshot.device_ip);
    out += ",\"port\":" + QByteArray::number(snapshot.device_port);
    out += ",\"id\":" + json_string(snapshot.device_id) + '}';
    out += ",\"taken\":" + json_string(iso_time(snapshot.taken));
    // Base64 needs no escaping inside a JSON string.
    out += ",\"screenshot_png_base64\":\"" + snapshot.screenshot_png.toBase64() + '"';
    // The document ends with a newline after its closing brace.
    out += ",\"tree\":" + tree + "}\n";
    return out;
}

bool decode(const QByteArray &bytes, Decoded *decoded, QString *error)
{
    // Both steps must pass; decoded->snapshot is already filled by the first step even when
    // build_tree fails.
    return decode_document(bytes, decoded, error) && build_tree(decoded, error);
}

bool decode_document(const QByteArray &bytes, Decoded *decoded, QString *error)
{
    QJsonParseError parse_error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse_error);
    // Malformed JSON reports the byte offset where Qt stopped, with its own message for nesting
    // that is too deep.
    if (parse_error.error != QJsonParseError::NoError)
        return fail(error, (parse_error.error == QJsonParseError::DeepNesting
                                ? QStringLiteral("JSON 嵌套过深 (第 %1 字节)")
                                : QStringLiteral("不是 JSON (第 %1 字节)"))
                               .arg(parse_error.offset));
    if (!document.isObject())
        return fail(error, QStringLiteral("不是节点快照: 顶层不是 JSON 对象"));
    const QJsonObject root = document.object();
    const QJsonValue format = root.value(QLatin1String("format"));
    // A missing or non-string format reads as empty and fails this check.
    if (format.toString() != FORMAT)
        return fail(error, QStringLiteral("不是节点快照: format 不是 \"%1\"").arg(FORMAT));
    const QJsonValue version = root.value(QLatin1String("version"));
    // The version must be a JSON number equal to VERSION; a string "1" is refused, and the message
    // then shows no number.
    if (!version.isDouble() || version.toDouble() != VERSION)
        return fail(error, QStringLiteral("不支持的快照版本: %1 (应为 %2)")
                               .arg(version.isDouble() ? QString::number(version.toDouble())
                                                       : QStringLiteral("无"))
                               .arg(VERSION));

    // Built in a local and moved into *decoded only at the end, so a failure below leaves
    // decoded->snapshot as it was.
    NodeSnapshot snapshot;
    // A missing or non-object device reads as an empty object, so every device member comes out
    // empty.
    const QJsonObject device = root.value(QLatin1String("device")).toObject();
    snapshot.device_name = string_member(device, QLatin1String("name"));
    snapshot.device_ip = string_member(device, QLatin1String("ip"));
    snapshot.device_id = string_member(device, QLatin1String("id"));
    // A missing or non-number port reads as 0; other values are clamped to 0..65535 and truncated,
    // so 70000 gives 65535 and 80.9 gives 80.
    snapshot.device_port = int(std::clamp(device.value(QLatin1String("port")).toDouble(), 0.0, 65535.0));
    snapshot.taken = QDateTime::fromString(root.value(QLatin1String("taken")).toString(), Qt::ISODate);

    const QJsonValue screenshot = root.value(QLatin1String("screenshot_png_base64"));
    // The member must be a string, but it may be empty, which decodes to no screenshot.
    if (!screenshot.isString())
        return fail(error, QStringLiteral("缺少截图 (screenshot_png_base64)"));
    // Base64 broken into lines, as command-line encoders write it, reads as well.
    QByteArray base64 = screenshot.toString().toLatin1();
    // Characters outside Latin-1 have become '?' here and fail the strict decode below.
    base64.removeIf([](char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; });
    const QByteArray::FromBase64Result png =
        QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!png)
        return fail(error, QStringLiteral("截图不是有效的 Base64"));
    snapshot.screenshot_png = *png;

    const QJsonValue tree = root.value(QLatin1String("tree"));
    // A missing tree and a tree of the wrong kind get separate reasons; the nodes themselves are
    // only read in build_tree.
    if (tree.isUndefined())
        return fail(error, QStringLiteral("缺少节点树 (tree)"));
    if (!tree.isObject())
        return fail(error, QStringLiteral("节点树不是 JSON 对象"));
    snapshot.tree_object = tree.toObject();
    decoded->snapshot = std::move(snapshot);
    return true;
}

bool build_tree(Decoded *decoded, QString *error)
{
    QString tree_error;
    // from_json assigns the tree only on success, so a failure leaves decoded->tree as it was; its
    // reason is prefixed for the user.
    if (!NodeTree::from_json(decoded->snapshot.tree_object, &decoded->tree, &tree_error))
        return fail(error, QStringLiteral("节点树: ") + tree_error);
    return true;
}

bool read_bytes(const QString &path, QByteArray *bytes, QString *error)
{
    const QFileInfo info(path);
    // A path that exists but is not a file gets a different reason from a missing one.
    if (!info.isFile())
        return fail(error, info.exists() ? QStringLiteral("不是文件") : QStringLiteral("文件不存在"));
    // The limit in MiB: 160 MiB shifted right by 20 bits is 160.
    const QString too_large = QStringLiteral("文件超过 %1 MiB").arg(MAX_FILE_BYTES >> 20);
    if (info.size() > MAX_FILE_BYTES)
        return fail(error, too_large);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("无法读取: ") + file.errorString());
    // Never more than the cap, even when the file grew since it was measured.
    *bytes = file.read(MAX_FILE_BYTES + 1);
    // Reading one byte past the cap tells a file that grew beyond it from one exactly at it.
    if (bytes->size() > MAX_FILE_BYTES)
        return fail(error, too_large);
    return true;
}

bool read_file(const QString &path, Decoded *decoded, QString *error)
{
    QByteArray bytes;
    return read_bytes(path, &bytes, error) && decode(bytes, decoded, error);
}

bool write_file(const QString &path, const NodeSnapshot &snapshot, QString *error)
{
    // QSaveFile writes to a temporary file and replaces path only when commit succeeds.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("无法写入: ") + file.errorString());
    const QByteArray bytes = encode(snapshot);
    if (file.write(bytes) != bytes.size()) {
        // The reason is taken before cancelling; after a cancelled write, commit is never reached
        // and the file at path is not replaced.
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(error, QStringLiteral("写入失败: ") + why);
    }
    if (!file.commit())
        return fail(error, QStringLiteral("写入失败: ") + file.errorString());
    return true;
}

QString display_name(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // The suffix check ignores case, so Foo.QRVSNAP shows as Foo.
    return has_suffix(name) ? name.left(name.size() - SUFFIX.size()) : name;
}

QString display_time(const QDateTime &taken)
{
    return taken.isValid() ? taken.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                           : QStringLiteral("时间未知");
}

QString proposed_file_name(const NodeSnapshot &snapshot)
{
    QString name;
    for (const QChar ch : snapshot.device_name.trimmed().left(NAME_CHARS)) {
        const bool unsafe = ch.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(ch);
        name += unsafe ? QLatin1Char('_') : ch;
    }
    // An empty name or one starting with a dot gets the prefix: .cfg becomes snapshot.cfg.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("snapshot"));
    // Without a valid time, the time of the call goes into the name.
    const QDateTime taken = snapshot.taken.isValid() ? snapshot.taken : QDateTime::currentDateTime();
    return name + QLatin1Char('_') +
           taken.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) + SUFFIX;
}

bool has_suffix(const QString &path)
{
    return path.endsWith(SUFFIX, Qt::CaseInsensitive);
}

} // namespace node_snapshot
