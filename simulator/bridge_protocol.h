#pragma once

#include <QByteArray>

// The little protocol between qrv-adb-sim and the simulated device on TCP <address>:5555.
// The stand-in sends one line, "QRVSIM-ADB 1 cat <device path>" and a line feed; the device
// answers "OK <byte count>", a line feed and the file's bytes, or "ERR <reason>" and a line
// feed, and closes.
namespace bridge_protocol {

constexpr quint16 PORT = 5555;
constexpr qsizetype MAX_LINE = 4096;
constexpr qint64 MAX_FILE_BYTES = 64 * 1024 * 1024;
inline const QByteArray REQUEST_PREFIX = QByteArrayLiteral("QRVSIM-ADB 1 cat ");
// The one file the node debugger reads.
inline const QByteArray NODE_TREE_PATH = QByteArrayLiteral("/data/local/tmp/node_tree.json");

} // namespace bridge_protocol
