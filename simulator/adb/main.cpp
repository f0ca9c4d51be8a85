// qrv-adb-sim: a stand-in for the Android debug bridge client on machines without one, reading
// the node tree file of a simulated device. It takes exactly the node debugger's command line,
//     qrv-adb-sim -s <loopback ip>:5555 shell "vu 'cat /data/local/tmp/node_tree.json'"
// speaks the bridge's TCP transport straight to the device (no server in between), and prints
// what the device's shell answers, as the real client does: a shell's error is output too, and
// the exit code is 0 once the stream ended. It talks to loopback addresses only.

#include "bridge_protocol.h"
#include "qrv_version.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include <cstdio>

namespace {

using namespace bridge_protocol;

constexpr int CONNECT_TIMEOUT_MS = 3000;
constexpr int READ_TIMEOUT_MS = 8000;
constexpr quint32 STREAM_ID = 1;
// Output past this is not a tree file; the stand-in stops rather than fill the memory.
constexpr qint64 MAX_OUTPUT_BYTES = 64LL * 1024 * 1024;

int fail(const QByteArray &message)
{
    std::fputs(message.constData(), stderr);
    std::fputc('\n', stderr);
    return 1;
}

struct Message
{
    Header header;
    QByteArray data;
};

// The next whole message, or no value when the device stops answering or breaks the format.
std::optional<Message> next_message(QTcpSocket &socket, QByteArray &buffer)
{
    const QDeadlineTimer deadline(READ_TIMEOUT_MS);
    while (true) {
        if (buffer.size() >= HEADER_BYTES) {
            const std::optional<Header> header = read_header(buffer);
            if (!header || header->length > MAX_PAYLOAD)
                return std::nullopt;
            if (buffer.size() >= HEADER_BYTES + qsizetype(header->length)) {
                Message message{*header, buffer.mid(HEADER_BYTES, header->length)};
                buffer.remove(0, HEADER_BYTES + header->length);
                return message;
            }
        }
        if (deadline.hasExpired() || socket.state() != QAbstractSocket::ConnectedState ||
            !socket.waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
        buffer += socket.readAll();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = QString::fromLatin1(bridge_protocol::NODE_TREE_COMMAND);
    if (args.size() == 1 &&
        (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        std::printf("Usage: qrv-adb-sim -s <loopback ip>:%d shell \"%s\"\n\n"
                    "A stand-in for the Android debug bridge client on machines without one: it\n"
                    "speaks the bridge's TCP transport to the simulated device agent (qrv-agent-sim)\n"
                    "at that address, runs this one command there and prints its output.\n"
                    "It knows no other command and talks to loopback addresses only.\n",
                    int(bridge_protocol::PORT), qPrintable(command));
        return 0;
    }
    if (args.size() == 1 && args[0] == QLatin1String("--version")) {
        std::fputs("qrv-adb-sim " QRV_VERSION "\n", stdout);
        return 0;
    }
    if (args.size() != 4 || args[0] != QLatin1String("-s") || args[2] != QLatin1String("shell") ||
        args[3] != command)
        return fail("adb: usage: qrv-adb-sim -s <ip>:5555 shell \"" + command.toUtf8() +
                    "\" (the only command this stand-in knows)");

    const QString serial = args[1];
    const QByteArray not_found = "adb: device '" + serial.toUtf8() + "' not found";
    const qsizetype colon = serial.lastIndexOf(QLatin1Char(':'));
    const QHostAddress address(serial.left(colon));
    const bool port_ok = colon > 0 && serial.mid(colon + 1) == QString::number(PORT);
    if (!port_ok || address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol ||
        !address.isLoopback())
        return fail(not_found);

    QTcpSocket socket;
    socket.connectToHost(address, PORT);
    if (!socket.waitForConnected(CONNECT_TIMEOUT_MS))
        return fail(not_found);
    QByteArray buffer;
    socket.write(encode(A_CNXN, VERSION, MAX_PAYLOAD, "host::"));
    std::optional<Message> message = next_message(socket, buffer);
    if (!message || message->header.command != A_CNXN)
        return fail(message && message->header.command == A_AUTH
                        ? "adb: device '" + serial.toUtf8() + "' unauthorized"
                        : "adb: device '" + serial.toUtf8() + "' did not answer");

    socket.write(encode(A_OPEN, STREAM_ID, 0, "shell:" + command.toUtf8() + '\0'));
    qint64 written = 0;
    while ((message = next_message(socket, buffer))) {
        const Header &h = message->header;
        if (h.arg1 != STREAM_ID)
            continue;
        if (h.command == A_CLSE) {
            std::fflush(stdout);
            // CLSE with no device stream: the device refused the service.
            return h.arg0 == 0 ? fail("adb: error: closed") : 0;
        }
        if (h.command == A_WRTE) {
            written += message->data.size();
            if (written > MAX_OUTPUT_BYTES)
                return fail("adb: reply too large");
            std::fwrite(message->data.constData(), 1, size_t(message->data.size()), stdout);
            socket.write(encode(A_OKAY, STREAM_ID, h.arg0));
        }
    }
    std::fflush(stdout);
    return fail("adb: connection to '" + serial.toUtf8() + "' broke off");
}
