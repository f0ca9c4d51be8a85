#pragma once

#include "core/node_tree/node_tree.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

// What the node debugger showed at one moment, kept so it can be looked at again without the
// device: the screenshot, the node tree exactly as the device wrote it, the device and the time.
struct NodeSnapshot
{
    QString device_name;
    QString device_ip;
    int device_port = 0;
    QString device_id;
    QDateTime taken;
    // PNG bytes; empty when no screenshot was shown.
    QByteArray screenshot_png;
    // The tree as the device wrote it (a JSON object; "{}" is written when there is none).
    QByteArray tree_json;
    // The tree read from a snapshot file, written out only when the snapshot is saved again;
    // used when tree_json is empty.
    QJsonObject tree_object;
};

// The ".qrvsnap" file: one JSON object
//   {"format": "qrv-node-snapshot", "version": 1, "device": {"name", "ip", "port", "id"},
//    "taken": ISO 8601, "screenshot_png_base64": ..., "tree": {...}}
// The tree's bytes are written as they came, so a saved tree is the device's own text.
namespace node_snapshot {

inline const QString SUFFIX = QStringLiteral(".qrvsnap");
inline const QString FORMAT = QStringLiteral("qrv-node-snapshot");
constexpr int VERSION = 1;
// The largest file opened: a tree as large as the bridge read takes (64 MiB) beside a
// screenshot as large as the device client takes (64 MiB, a third more in Base64).
constexpr qint64 MAX_FILE_BYTES = 160LL * 1024 * 1024;

// The file's bytes. `tree_json` must hold a JSON object (an empty one is written as "{}").
QByteArray encode(const NodeSnapshot &snapshot);

// What a file holds once its JSON, format, version and tree are checked; the screenshot is still
// to be decoded (empty when the file has none).
struct Decoded
{
    NodeSnapshot snapshot;
    NodeTree tree;
};

// False and a reason in the user's words when the bytes are no snapshot the debugger can show:
// not JSON, another format or version, a screenshot that is not Base64, a tree that is not an
// object or breaks the tree's limits. Device members of the wrong kind read as empty; a time
// that does not read leaves `taken` invalid.
bool decode(const QByteArray &bytes, Decoded *decoded, QString *error);
// The same in two steps, for callers with work to do in between: everything but the tree's
// nodes, then the nodes (from `snapshot.tree_object`).
bool decode_document(const QByteArray &bytes, Decoded *decoded, QString *error);
bool build_tree(Decoded *decoded, QString *error);

// At most MAX_FILE_BYTES of a file; false and the reason when it is missing, not a file, larger
// or unreadable.
bool read_bytes(const QString &path, QByteArray *bytes, QString *error);
// Reads at most MAX_FILE_BYTES and decodes them.
bool read_file(const QString &path, Decoded *decoded, QString *error);
// Writes the file atomically: the old file stays whole until the new one is complete.
bool write_file(const QString &path, const NodeSnapshot &snapshot, QString *error);

// The name shown for a snapshot file: its file name without ".qrvsnap".
QString display_name(const QString &path);
// The time shown for a snapshot, local, to the second; "时间未知" when it has none.
QString display_time(const QDateTime &taken);
// A file name to offer when saving: the device's name (or "snapshot") and the time.
QString proposed_file_name(const NodeSnapshot &snapshot);

bool has_suffix(const QString &path);

} // namespace node_snapshot
