#pragma once

#include "bridge_protocol.h"
#include "bridge_shell.h"

#include <QByteArray>
#include <QObject>

#include <map>
#include <memory>

class QFile;
class QTcpSocket;
class QTimer;

// One client of the device's bridge transport (see bridge_protocol.h): the handshake, then any
// number of shell streams, each answered with the shell's output in acknowledged pieces and
// closed. Other services are refused. A message must arrive whole within the deadline once it
// has begun (the handshake from the moment the client connects); idle time between messages is
// free, as a bridge client keeps its connection open.
class BridgeConnection : public QObject
{
    Q_OBJECT

public:
    static constexpr int MESSAGE_TIMEOUT_MS = 5000;
    static constexpr int MAX_STREAMS = 32;

    // Takes over the socket; `shell` must outlive the connection.
    BridgeConnection(QTcpSocket *socket, const BridgeShell *shell, QByteArray banner,
                     QObject *parent = nullptr);
    ~BridgeConnection() override;

Q_SIGNALS:
    // The client went or was dropped; the connection deletes itself afterwards.
    void finished();

private:
    struct Stream
    {
        quint32 remote = 0;
        QList<BridgeShell::Piece> pieces;
        std::unique_ptr<QFile> file;
        bool awaiting_ack = false;
    };

    void on_ready_read();
    // False when the client broke the protocol.
    bool handle(const bridge_protocol::Header &header, const QByteArray &data);
    void open_stream(quint32 remote, QByteArray service);
    // Sends the stream's next piece, or closes it when nothing is left.
    void pump(quint32 local);
    QByteArray next_chunk(Stream &stream);
    void send(quint32 command, quint32 arg0, quint32 arg1, const QByteArray &data = QByteArray());
    void drop();

    QTcpSocket *m_socket;
    const BridgeShell *m_shell;
    QByteArray m_banner;
    QByteArray m_buffer;
    QTimer *m_deadline;
    bool m_connected = false;
    bool m_dropped = false;
    quint32 m_version = bridge_protocol::VERSION;
    quint32 m_max_payload = bridge_protocol::MAX_PAYLOAD;
    quint32 m_next_id = 1;
    std::map<quint32, Stream> m_streams;
};
