#pragma once

#include <QByteArray>
#include <QtEndian>

#include <optional>

// The debug bridge's TCP transport as a device speaks it on <address>:5555 (the same wire format
// qrv-adb-sim and a real bridge client use). Every message is a 24-byte header of six
// little-endian 32-bit words — command, arg0, arg1, data length, data checksum (the sum of the
// data bytes), magic (command ^ 0xffffffff) — followed by the data.
//
// A device without authentication answers the client's CNXN with its own CNXN; a stream is
// opened with OPEN(client id, 0, "service\0"), accepted with OKAY(device id, client id) or
// refused with CLSE(0, client id). Each WRTE is acknowledged with OKAY before the next one goes;
// CLSE ends a stream.
namespace bridge_protocol {

constexpr quint16 PORT = 5555;

constexpr quint32 command_of(const char (&name)[5])
{
    return quint32(quint8(name[0])) | quint32(quint8(name[1])) << 8 |
           quint32(quint8(name[2])) << 16 | quint32(quint8(name[3])) << 24;
}
constexpr quint32 A_CNXN = command_of("CNXN");
constexpr quint32 A_OPEN = command_of("OPEN");
constexpr quint32 A_OKAY = command_of("OKAY");
constexpr quint32 A_WRTE = command_of("WRTE");
constexpr quint32 A_CLSE = command_of("CLSE");
constexpr quint32 A_AUTH = command_of("AUTH");

// The first version that lets a receiver skip the checksum; checksums are still written.
constexpr quint32 VERSION = 0x01000001;
constexpr quint32 MAX_PAYLOAD = 256 * 1024;
constexpr int HEADER_BYTES = 24;

// The one file the node debugger reads, and its command line.
inline const QByteArray NODE_TREE_PATH = QByteArrayLiteral("/data/local/tmp/node_tree.json");
inline const QByteArray NODE_TREE_COMMAND = "vu 'cat " + NODE_TREE_PATH + "'";

struct Header
{
    quint32 command = 0;
    quint32 arg0 = 0;
    quint32 arg1 = 0;
    quint32 length = 0;
    quint32 checksum = 0;
};

inline quint32 checksum(const QByteArray &data)
{
    quint32 sum = 0;
    for (const char byte : data)
        sum += quint8(byte);
    return sum;
}

inline QByteArray encode(quint32 command, quint32 arg0, quint32 arg1,
                         const QByteArray &data = QByteArray())
{
    QByteArray out(HEADER_BYTES, Qt::Uninitialized);
    const quint32 words[6] = {command,      arg0,           arg1, quint32(data.size()),
                              checksum(data), command ^ 0xffffffffU};
    for (int i = 0; i < 6; ++i)
        qToLittleEndian(words[i], out.data() + 4 * i);
    return out + data;
}

// The header at the start of `bytes` (at least HEADER_BYTES long); no value when its magic
// does not match its command.
inline std::optional<Header> read_header(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    Header header;
    header.command = qFromLittleEndian<quint32>(p);
    header.arg0 = qFromLittleEndian<quint32>(p + 4);
    header.arg1 = qFromLittleEndian<quint32>(p + 8);
    header.length = qFromLittleEndian<quint32>(p + 12);
    header.checksum = qFromLittleEndian<quint32>(p + 16);
    if (qFromLittleEndian<quint32>(p + 20) != (header.command ^ 0xffffffffU))
        return std::nullopt;
    return header;
}

} // namespace bridge_protocol
