/*
 * Checks socket_owner, which finds the account that owns a TCP connection by matching both of its
 * ends against the kernel's socket tables. Synthetic tables built from HEADER4/HEADER6 and entry()
 * test kernel_form and find_in_table without touching the system. The last test checks owner_of
 * and peer_runs_as against a real loopback connection, and it skips where the tables cannot be
 * read.
 */
#include "common/test_support.h"
#include "network/socket_owner.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using socket_owner::Endpoint;
// Registered so that Endpoint values can be stored in test data columns and read back with QFETCH.
Q_DECLARE_METATYPE(Endpoint)

namespace {

// Header line of the IPv4 table. The IPv6 header below is wider because its address fields are
// longer, and both must be skipped as non-entries.
const QByteArray HEADER4 = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when "
                           "retrnsmt   uid  timeout inode\n";
const QByteArray HEADER6 = "  sl  local_address                         remote_address          "
                           "              st tx_queue rx_queue tr tm->when retrnsmt   uid  "
                           "timeout inode\n";

// One table line as the kernel writes it.
QByteArray entry(int slot, const Endpoint &local, const Endpoint &remote, uint uid,
                 const char *state = "01")
{
    // Slot and uid are right-justified as in the kernel's layout. The fields between state and
    // uid, and those after uid, are fixed values the lookup must step over.
    return QByteArray::number(slot).rightJustified(4, ' ') + ": " +
           socket_owner::kernel_form(local) + ' ' + socket_owner::kernel_form(remote) + ' ' +
           state + " 00000000:00000000 00:00000000 00000000 " +
           QByteArray::number(uid).rightJustified(5, ' ') +
           "        0 51234 1 0000000000000000 "
           "20 4 30 10 -1\n";
}

Endpoint v4(const char *address, quint16 port)
{
    return {QHostAddress(QString::fromLatin1(address)), port};
}

} // namespace

class TestSocketOwner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    // The kernel writes each 32-bit word of the address as a native integer: on this machine's
    // byte order 127.0.0.1 must come back as 127.0.0.1, not 1.0.0.127.
    void kernel_form_round_trips()
    {
        const Endpoint client = v4("127.0.0.1", 51000);
        const Endpoint server = v4("127.0.0.1", 46998);
        const QByteArray table = HEADER4 + entry(0, client, server, 1001);
        QCOMPARE(socket_owner::find_in_table(table, client, server), std::optional<uint>(1001));
        // The same two ends the other way round are another socket.
        QCOMPARE(socket_owner::find_in_table(table, server, client), std::nullopt);
        // On a little-endian machine, the address bytes 7F 00 00 01 read as one native word print
        // as 0100007F, while the port is plain hexadecimal: 46998 is B796.
        if (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
            QCOMPARE(socket_owner::kernel_form(server), QByteArray("0100007F:B796"));
    }

    void finds_the_socket_with_both_ends_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<Endpoint>("local");
        QTest::addColumn<Endpoint>("remote");
        QTest::addColumn<int>("uid"); // -1: not found

        const Endpoint alice_client = v4("127.0.0.1", 40001);
        const Endpoint bob_client = v4("127.0.0.1", 40002);
        const Endpoint service = v4("127.0.0.1", 46998);
        const QByteArray two = HEADER4 + entry(0, service, v4("0.0.0.0", 0), 1001, "0A") +
                               entry(1, alice_client, service, 1001) +
                               entry(2, bob_client, service, 1002);
        QTest::newRow("alice's end") << two << alice_client << service << 1001;
        QTest::newRow("bob's end") << two << bob_client << service << 1002;
        // The same client port on another address must not match.
        QTest::newRow("same port, other address") << two << v4("127.0.0.2", 40001) << service << -1;
        QTest::newRow("the listener is not a connection")
            << two << service << v4("127.0.0.1", 0) << -1;
        // uid 0 must be reported as found, which is distinct from not found.
        QTest::newRow("root") << HEADER4 + entry(0, alice_client, service, 0) << alice_client
                              << service << 0;

        const Endpoint mapped_client{QHostAddress(QStringLiteral("::ffff:127.0.0.1")), 40003};
        const Endpoint mapped_service{QHostAddress(QStringLiteral("::ffff:127.0.0.1")), 46998};
        // An IPv4 query must match the same ends written as IPv4-mapped addresses in the IPv6
        // table.
        QTest::newRow("IPv4 client in the IPv6 table")
            << HEADER6 + entry(0, mapped_client, mapped_service, 1003) << v4("127.0.0.1", 40003)
            << service << 1003;
        const Endpoint six_client{QHostAddress(QStringLiteral("::1")), 40004};
        const Endpoint six_service{QHostAddress(QStringLiteral("::1")), 46998};
        QTest::newRow("IPv6 loopback") << HEADER6 + entry(0, six_client, six_service, 1004)
                                       << six_client << six_service << 1004;
        QTest::newRow("IPv6 loopback is not 127.0.0.1")
            << HEADER6 + entry(0, six_client, six_service, 1004) << v4("127.0.0.1", 40004)
            << service << -1;

        QByteArray broken = HEADER4 + entry(0, alice_client, service, 1001);
        // Corrupting the uid column must make the line unusable rather than yield a partial
        // number.
        broken.replace(" 1001 ", " 10x1 ");
        QTest::newRow("uid that is no number") << broken << alice_client << service << -1;
        QTest::newRow("garbage lines")
            << QByteArray("\n\n:\n 0: zz:zz yy:yy 01 a b c d e\n") << alice_client << service << -1;
        QTest::newRow("empty") << QByteArray() << alice_client << service << -1;
    }
    void finds_the_socket_with_both_ends()
    {
        QFETCH(QByteArray, table);
        QFETCH(Endpoint, local);
        QFETCH(Endpoint, remote);
        QFETCH(int, uid);
        const std::optional<uint> found = socket_owner::find_in_table(table, local, remote);
        // -1 in the data means nothing may be found; any other value must be found and must be
        // equal.
        QCOMPARE(found.has_value(), uid >= 0);
        if (found)
            QCOMPARE(int(*found), uid);
    }

    // The real tables: both ends of a loopback connection made here belong to this process's
    // account, and a pair of ends that no socket has is not found.
    void real_connection_belongs_to_this_account()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
        QTcpSocket client;
        client.connectToHost(QHostAddress(QHostAddress::LocalHost), server.serverPort());
        QVERIFY(client.waitForConnected(2000));
        QVERIFY(server.waitForNewConnection(2000));
        QTcpSocket *accepted = server.nextPendingConnection();
        QVERIFY(accepted);

        const socket_owner::Owner client_side = socket_owner::owner_of(
            {client.localAddress(), client.localPort()}, {client.peerAddress(), client.peerPort()});
        // UNAVAILABLE means the tables could not be read at all, which is a reason to skip rather
        // than fail.
        if (client_side.lookup == socket_owner::Lookup::UNAVAILABLE)
            QSKIP("this system lists no sockets in /proc/net");
        QCOMPARE(client_side.lookup, socket_owner::Lookup::FOUND);
        QCOMPARE(client_side.uid, socket_owner::current_user());
        QVERIFY(socket_owner::peer_runs_as(client, socket_owner::current_user()));
        QVERIFY(socket_owner::peer_runs_as(*accepted, socket_owner::current_user()));
        // Checking against another uid proves that peer_runs_as compares the uid instead of
        // accepting any socket it finds.
        QVERIFY(!socket_owner::peer_runs_as(client, socket_owner::current_user() + 1));
        QVERIFY(!socket_owner::peer_runs_as(*accepted, socket_owner::current_user() + 1));

        const socket_owner::Owner nobody = socket_owner::owner_of(
            {client.localAddress(), client.localPort()}, {client.peerAddress(), 1});
        QCOMPARE(nobody.lookup, socket_owner::Lookup::ABSENT);
    }
};

QTEST_GUILESS_MAIN(TestSocketOwner)
#include "test_socket_owner.moc"
