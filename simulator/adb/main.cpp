// qrv-adb-sim: a stand-in for the Android debug bridge client that reads the node tree file of
// a simulated device. It takes exactly the node debugger's command line,
//     qrv-adb-sim -s <loopback ip>:5555 shell "vu 'cat /data/local/tmp/node_tree.json'"
// asks the simulator at that address for the file, and prints it. It is not a shell: nothing
// in the arguments is run, and it talks to loopback addresses only.

#include "bridge_protocol.h"
#include "qrv_version.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>

#include <cstdio>

namespace {

constexpr int CONNECT_TIMEOUT_MS = 3000;
constexpr int READ_TIMEOUT_MS = 8000;

int fail(const QByteArray &message)
{
    std::fputs(message.constData(), stderr);
    std::fputc('\n', stderr);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString command =
        QStringLiteral("vu 'cat %1'").arg(QString::fromLatin1(bridge_protocol::NODE_TREE_PATH));
    if (args.size() == 1 &&
        (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        std::printf("Usage: qrv-adb-sim -s <loopback ip>:%d shell \"%s\"\n\n"
                    "A stand-in for the Android debug bridge client: it asks the simulated device\n"
                    "agent (qrv-agent-sim) at that address for its node tree file and prints it.\n"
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
    const qsizetype colon = serial.lastIndexOf(QLatin1Char(':'));
    const QHostAddress address(serial.left(colon));
    const bool port_ok =
        colon > 0 && serial.mid(colon + 1) == QString::number(bridge_protocol::PORT);
    if (!port_ok || address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol ||
        !address.isLoopback())
        return fail("adb: device '" + serial.toUtf8() + "' not found");

    QTcpSocket socket;
    socket.connectToHost(address, bridge_protocol::PORT);
    if (!socket.waitForConnected(CONNECT_TIMEOUT_MS))
        return fail("adb: device '" + serial.toUtf8() + "' not found");
    socket.write(bridge_protocol::REQUEST_PREFIX + bridge_protocol::NODE_TREE_PATH + '\n');
    socket.waitForBytesWritten(CONNECT_TIMEOUT_MS);

    QByteArray reply;
    while (socket.state() == QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(READ_TIMEOUT_MS))
            break;
        reply += socket.readAll();
        if (reply.size() > bridge_protocol::MAX_FILE_BYTES + bridge_protocol::MAX_LINE)
            return fail("adb: reply too large");
    }
    const qsizetype newline = reply.indexOf('\n');
    const QByteArray head = reply.left(newline);
    if (newline < 0)
        return fail("adb: device '" + serial.toUtf8() + "' did not answer");
    if (head.startsWith("ERR "))
        return fail("cat: " + bridge_protocol::NODE_TREE_PATH + ": " + head.mid(4));
    bool ok = false;
    const qint64 size = head.startsWith("OK ") ? head.mid(3).toLongLong(&ok) : -1;
    const QByteArray body = reply.mid(newline + 1);
    if (!ok || body.size() != size)
        return fail("adb: connection to '" + serial.toUtf8() + "' broke off");
    std::fwrite(body.constData(), 1, size_t(body.size()), stdout);
    std::fflush(stdout);
    return 0;
}
