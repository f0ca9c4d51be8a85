/*
 * Runs one client of the bridge transport over a socket it owns: on_ready_read() cuts the byte
 * stream into framed messages, handle() acts on each, and open_stream() with pump() and
 * next_chunk() sends each shell stream's output one acknowledged WRTE at a time. The handshake
 * sets the version and the payload size that all later chunks obey. A protocol break, the
 * deadline, a socket error while unconnected or a disconnect ends in drop(), which acts once and
 * deletes the object later.
 */
#include "bridge_connection.h"

#include <QFile>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

using namespace bridge_protocol;

namespace {

// What an older client can take when it names no size.
constexpr quint32 SMALLEST_PAYLOAD = 4096;
// Only OPEN requests whose service starts with this prefix are served; the rest of the string is
// the command.
const QByteArray SHELL_SERVICE = QByteArrayLiteral("shell:");

} // namespace

BridgeConnection::BridgeConnection(QTcpSocket *socket, const BridgeShell *shell,
                                   QByteArray banner, QObject *parent)
    : QObject(parent), m_socket(socket), m_shell(shell), m_banner(std::move(banner)),
      m_deadline(new QTimer(this))
{
    // Reparenting the socket ties its lifetime to this object; the deadline starts now, so the
    // handshake must arrive within MESSAGE_TIMEOUT_MS.
    m_socket->setParent(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, &BridgeConnection::drop);
    m_deadline->start(MESSAGE_TIMEOUT_MS);
    connect(m_socket, &QTcpSocket::readyRead, this, &BridgeConnection::on_ready_read);
    connect(m_socket, &QTcpSocket::disconnected, this, &BridgeConnection::drop);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        // Errors while the socket is still connected do not drop the client; a closed socket also
        // reaches drop() through disconnected.
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            drop();
    });
}

BridgeConnection::~BridgeConnection() = default;

void BridgeConnection::drop()
{
    // drop() can be reached from the timer, the socket signals and protocol errors, possibly more
    // than once; only the first call acts.
    if (m_dropped)
        return;
    m_dropped = true;
    m_deadline->stop();
    m_streams.clear();
    m_socket->abort();
    Q_EMIT finished();
    deleteLater();
}

void BridgeConnection::send(quint32 command, quint32 arg0, quint32 arg1, const QByteArray &data)
{
    m_socket->write(encode(command, arg0, arg1, data));
}

void BridgeConnection::on_ready_read()
{
    if (m_dropped)
        return;
    m_buffer += m_socket->readAll();
    while (m_buffer.size() >= HEADER_BYTES) {
        const std::optional<Header> header = read_header(m_buffer);
        // Whatever this peer is, it is not speaking the transport.
        if (!header || header->length > MAX_PAYLOAD) {
            drop();
            return;
        }
        // A partial payload stays in the buffer until more bytes arrive.
        if (m_buffer.size() < HEADER_BYTES + qsizetype(header->length))
            break;
        const QByteArray data = m_buffer.mid(HEADER_BYTES, header->length);
        // The message is removed before handle() runs, so the buffer always starts at the next
        // header.
        m_buffer.remove(0, HEADER_BYTES + header->length);
        // Checksums are checked only when the handshake settled on a version below VERSION;
        // m_version starts at VERSION, so none is checked before a CNXN.
        if (m_version < VERSION && checksum(data) != header->checksum) {
            drop();
            return;
        }
        if (!handle(*header, data)) {
            drop();
            return;
        }
        // The object may already be dropped from inside handle(); then the buffer is not read
        // further.
        if (m_dropped)
            return;
    }
    // A begun message must be finished in time; between messages the client may idle.
    if (!m_buffer.isEmpty() || !m_connected)
        m_deadline->start(MESSAGE_TIMEOUT_MS);
    else
        m_deadline->stop();
}

bool BridgeConnection::handle(const Header &header, const QByteArray &data)
{
    if (header.command == A_CNXN) {
        // A new handshake starts the transport afresh.
        m_streams.clear();
        // The client's version is capped at ours and its payload size clamped: a client offering 1
        // MiB gets 256 KiB chunks, one offering 0 gets 4096 bytes.
        m_version = std::min(header.arg0, VERSION);
        m_max_payload = std::clamp(header.arg1, SMALLEST_PAYLOAD, MAX_PAYLOAD);
        m_connected = true;
        send(A_CNXN, VERSION, MAX_PAYLOAD, m_banner);
        return true;
    }
    // Before a handshake only AUTH is tolerated; any other command drops the client.
    if (!m_connected)
        return header.command == A_AUTH;
    switch (header.command) {
    case A_OPEN:
        // Stream id 0 is the refusal id, so a client stream using it breaks the protocol.
        if (header.arg0 == 0)
            return false;
        open_stream(header.arg0, data);
        return true;
    case A_OKAY: {
        // OKAY carries the client's id in arg0 and ours in arg1; only an expected ack for that
        // pair releases the next chunk.
        const auto it = m_streams.find(header.arg1);
        if (it != m_streams.end() && it->second.remote == header.arg0 && it->second.awaiting_ack) {
            it->second.awaiting_ack = false;
            pump(header.arg1);
        }
        return true;
    }
    case A_WRTE: {
        // Input to a shell stream is taken and acknowledged; these commands read none.
        const auto it = m_streams.find(header.arg1);
        if (it != m_streams.end() && it->second.remote == header.arg0)
            send(A_OKAY, header.arg1, header.arg0);
        return true;
    }
    case A_CLSE:
        if (const auto it = m_streams.find(header.arg1);
            it != m_streams.end() && it->second.remote == header.arg0)
            m_streams.erase(it);
        return true;
    default:
        // AUTH and commands of later versions are not needed by a device without them.
        return true;
    }
}

void BridgeConnection::open_stream(quint32 remote, QByteArray service)
{
    while (service.endsWith('\0'))
        service.chop(1);
    if (!service.startsWith(SHELL_SERVICE) || int(m_streams.size()) >= MAX_STREAMS) {
        send(A_CLSE, 0, remote);
        return;
    }
    const QString command = QString::fromUtf8(service.mid(SHELL_SERVICE.size()));
    Stream stream;
    stream.remote = remote;
    stream.pieces = command.trimmed().isEmpty()
                        ? QList<BridgeShell::Piece>{{"this device has no interactive shell\n", {}}}
                        : m_shell->run(command);
    // Local ids count up from 1 and skip 0 when they wrap, since 0 is the refusal id.
    const quint32 local = m_next_id++;
    if (m_next_id == 0)
        m_next_id = 1;
    m_streams.emplace(local, std::move(stream));
    // The stream is accepted, then its first chunk is sent at once.
    send(A_OKAY, local, remote);
    pump(local);
}

QByteArray BridgeConnection::next_chunk(Stream &stream)
{
    while (!stream.pieces.isEmpty()) {
        BridgeShell::Piece &piece = stream.pieces.first();
        // A piece with no file is literal text, sent in slices of at most m_max_payload: 600 KiB
        // at 256 KiB goes out as 256, 256 and 88 KiB.
        if (piece.file.isEmpty()) {
            if (!piece.bytes.isEmpty()) {
                const QByteArray chunk = piece.bytes.left(m_max_payload);
                piece.bytes.remove(0, chunk.size());
                return chunk;
            }
            stream.pieces.removeFirst();
            continue;
        }
        if (!stream.file) {
            stream.file = std::make_unique<QFile>(piece.file);
            // A file that cannot be opened is replaced in place by an error line, which the next
            // pass of the loop sends.
            if (!stream.file->open(QIODevice::ReadOnly)) {
                const QString why = stream.file->errorString();
                stream.file.reset();
                piece = {QStringLiteral("cat: %1\n").arg(why).toUtf8(), QString()};
                continue;
            }
        }
        const QByteArray chunk = stream.file->read(m_max_payload);
        if (!chunk.isEmpty())
            return chunk;
        // An empty read ends the file, and the next piece follows.
        stream.file.reset();
        stream.pieces.removeFirst();
    }
    return QByteArray();
}

void BridgeConnection::pump(quint32 local)
{
    const auto it = m_streams.find(local);
    // Only one WRTE per stream is in flight; pump does nothing until its OKAY clears awaiting_ack.
    if (it == m_streams.end() || it->second.awaiting_ack)
        return;
    Stream &stream = it->second;
    const QByteArray chunk = next_chunk(stream);
    // With nothing left, the stream is closed from this side and forgotten.
    if (chunk.isEmpty()) {
        send(A_CLSE, local, stream.remote);
        m_streams.erase(it);
        return;
    }
    stream.awaiting_ack = true;
    send(A_WRTE, local, stream.remote, chunk);
}
