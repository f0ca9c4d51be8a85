// The simulated device's debug bridge transport on port 5555, spoken byte by byte.
#include "bridge_protocol.h"
#include "common/simulated_device.h"
#include "common/test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QtTest>

#include <sys/stat.h>

#include <memory>
#include <optional>

using namespace bridge_protocol;

namespace {

// One decoded transport message: the header fields and the payload, plus whether the payload
// matched the header's checksum.
struct Message
{
    quint32 command = 0;
    quint32 arg0 = 0;
    quint32 arg1 = 0;
    QByteArray data;
    // next() sets this instead of rejecting the message, so tests can check the device's checksums
    // themselves.
    bool checksum_ok = false;
};

// A bridge client that says exactly what a test tells it to.
class Client
{
public:
    explicit Client(const QString &address)
    {
        // Connects, blocking for up to 5 s; a failure shows only through connected().
        m_socket.connectToHost(address, PORT);
        m_socket.waitForConnected(5000);
    }

    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void send_raw(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        // Blocks for up to 2 s so the bytes are on the wire before the test goes on to read.
        m_socket.waitForBytesWritten(2000);
    }
    void send(quint32 command, quint32 arg0, quint32 arg1, const QByteArray &data = {})
    {
        send_raw(encode(command, arg0, arg1, data));
    }

    // The next message within `timeout_ms`; none when the device is silent or gone.
    std::optional<Message> next(int timeout_ms = 5000)
    {
        const QDeadlineTimer deadline(timeout_ms);
        while (true) {
            // Bytes pile up in m_buffer across calls; a message is cut out only once its header
            // and whole payload are there, and anything after it stays for the next call.
            if (m_buffer.size() >= HEADER_BYTES) {
                const std::optional<Header> header = read_header(m_buffer);
                // An unreadable header returns nothing and leaves the buffer as it is, so every
                // later call fails the same way.
                if (!header)
                    return std::nullopt;
                if (m_buffer.size() >= HEADER_BYTES + qsizetype(header->length)) {
                    Message m{header->command, header->arg0, header->arg1,
                              m_buffer.mid(HEADER_BYTES, header->length)};
                    // The checksum is recomputed over the payload and compared, not enforced.
                    m.checksum_ok = checksum(m.data) == header->checksum;
                    m_buffer.remove(0, HEADER_BYTES + header->length);
                    return m;
                }
            }
            // The wait is at least 1 ms, since 0 would not wait at all and a negative value would
            // wait without limit.
            if (deadline.hasExpired() || !connected() ||
                !m_socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                return std::nullopt;
            m_buffer += m_socket.readAll();
        }
    }

    std::optional<Message> handshake(quint32 version = VERSION, quint32 max_data = 1024 * 1024)
    {
        // The host announces shell_v2 and cmd; what the device answers is checked in
        // handshake_of_a_device_without_authentication.
        send(A_CNXN, version, max_data, "host::features=shell_v2,cmd");
        return next();
    }

    // Opens a stream and reads it to its end, acknowledging each piece; the pieces' sizes go to
    // `sizes`.
    QByteArray run(quint32 id, const QByteArray &service, QList<int> *sizes = nullptr)
    {
        // The service name is sent with a closing zero byte; `id` is the client's stream id, and
        // the device's own id comes back in arg0 of its messages.
        send(A_OPEN, id, 0, service + '\0');
        QByteArray out;
        while (std::optional<Message> m = next()) {
            // What is still on its way for a stream closed before is not this stream's.
            if (m->arg1 != id)
                continue;
            if (m->command == A_WRTE) {
                out += m->data;
                if (sizes)
                    sizes->append(int(m->data.size()));
                // Each piece is acknowledged with the client's id first and the device's id
                // second; the device holds further output until this arrives.
                send(A_OKAY, id, m->arg0);
            } else if (m->command == A_CLSE) {
                return out;
            }
        }
        // A stream that does not close within next()'s timeout returns what arrived plus a marker,
        // so a comparison fails with the partial output shown.
        return out + "<no end>";
    }

    // Waits until the device closes the connection; false when it is still open after the time.
    bool closed_within(int timeout_ms)
    {
        QElapsedTimer clock;
        clock.start();
        // Polls in 50 ms steps, reading and discarding data so the socket notices the close.
        while (connected() && clock.elapsed() < timeout_ms)
            m_socket.waitForReadyRead(50), m_socket.readAll();
        return !connected();
    }

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
};

} // namespace

class TestSimulatorBridge : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatedDevice> m_device;

    QString device_file(const QString &path) const { return m_device->home() + path; }

    QByteArray run_shell(const QString &command)
    {
        // Each command gets its own connection and handshake, and always uses stream id 7.
        Client client(m_device->address());
        if (!client.handshake())
            return "<no handshake>";
        return client.run(7, "shell:" + command.toUtf8());
    }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        // The name holds a space, ';' and '=', which the banner test expects to come out as
        // underscores.
        m_device = std::make_unique<SimulatedDevice>(
            QStringList{QStringLiteral("--name"), QStringLiteral("Desk phone;x=1")});
        QVERIFY2(m_device->is_ready(), qPrintable(m_device->error()));
        // The file the shell rows read; its content is the `tree` they expect.
        QVERIFY(test_support::write_file(device_file("/data/local/tmp/node_tree.json"), "{\"a\":1}"));
    }

    void handshake_of_a_device_without_authentication()
    {
        Client client(m_device->address());
        const std::optional<Message> reply = client.handshake();
        QVERIFY(reply);
        // The device answers with its own version and payload limit, not the ones the host
        // offered.
        QCOMPARE(reply->command, A_CNXN);
        QCOMPARE(reply->arg0, VERSION);
        QCOMPARE(reply->arg1, MAX_PAYLOAD);
        QVERIFY(reply->checksum_ok);
        // No shell_v2: clients use the plain shell service with raw output. The name cannot
        // break the banner's fields.
        QCOMPARE(reply->data, QByteArray("device::ro.product.name=qrvsim;ro.product.model=Desk_phone_x_1;"
                                         "ro.product.device=qrvsim;"));
    }

    void shell_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("output");
        const QByteArray tree = "{\"a\":1}";
        QTest::newRow("the node debugger's read") << "vu 'cat /data/local/tmp/node_tree.json'" << tree;
        QTest::newRow("double quotes") << "vu \"cat /data/local/tmp/node_tree.json\"" << tree;
        QTest::newRow("without vu") << "cat /data/local/tmp/node_tree.json" << tree;
        QTest::newRow("relative to the root") << "cat data/local/tmp/../tmp/node_tree.json" << tree;
        QTest::newRow("a missing file")
            << "vu 'cat /data/local/tmp/none.json'"
            << QByteArray("cat: /data/local/tmp/none.json: No such file or directory\n");
        QTest::newRow("out of the home")
            << "cat /../../../etc/passwd" << QByteArray("cat: /../../../etc/passwd: Permission denied\n");
        QTest::newRow("a folder") << "cat /data" << QByteArray("cat: /data: Is a directory\n");
        // The expected output shows that single quotes keep the double space, a backslash escapes
        // the space, \" and \$ lose their backslash inside double quotes, and # starts a comment.
        QTest::newRow("quoting") << R"(echo 'a  b' c\ d "e\"f\$" # not this)"
                                 << QByteArray("a  b c d e\"f$\n");
        QTest::newRow("ls") << "ls /data/local/tmp" << QByteArray("node_tree.json\n");
        QTest::newRow("unknown command") << "rm -rf /" << QByteArray("/system/bin/sh: rm: not found\n");
        QTest::newRow("a list") << "vu 'cat x; rm y'" << QByteArray("/system/bin/sh: ';' is not supported here\n");
        QTest::newRow("a substitution") << "echo \"$(id)\""
                                        << QByteArray("/system/bin/sh: substitutions are not supported here\n");
        QTest::newRow("an open quote") << "vu 'cat"
                                       << QByteArray("/system/bin/sh: syntax error: unterminated quoted string\n");
        QTest::newRow("vu in vu") << "vu vu vu vu vu echo hi" << QByteArray("vu: nested too deeply\n");
        QTest::newRow("no command") << "" << QByteArray("this device has no interactive shell\n");
    }

    void shell()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, output);
        QCOMPARE(run_shell(command), output);
    }

    void links_and_pipes_are_not_followed()
    {
        const QString tmp = device_file("/data/local/tmp");
        // The link points outside the device home; reading through it must be refused.
        QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), tmp + QStringLiteral("/out")));
        QCOMPARE(run_shell("cat /data/local/tmp/out"),
                 QByteArray("cat: /data/local/tmp/out: Permission denied\n"));
        // A pipe nobody writes to would hold the reader for ever.
        QCOMPARE(::mkfifo(QFile::encodeName(tmp + QStringLiteral("/pipe")).constData(), 0600), 0);
        QCOMPARE(run_shell("cat /data/local/tmp/pipe"),
                 QByteArray("cat: /data/local/tmp/pipe: Permission denied\n"));
        // Both entries are removed so later tests see only the files they create.
        QFile::remove(tmp + QStringLiteral("/out"));
        QFile::remove(tmp + QStringLiteral("/pipe"));
    }

    void output_waits_for_each_acknowledgement()
    {
        QByteArray big(700 * 1024, Qt::Uninitialized);
        // A repeating a–z pattern, so a lost, repeated or reordered piece changes the bytes
        // compared at the end.
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = char('a' + i % 26);
        QVERIFY(test_support::write_file(device_file("/data/local/tmp/big.json"), big));
        Client client(m_device->address());
        // A client that takes 4096 bytes at a time gets pieces of that size.
        QVERIFY(client.handshake(VERSION, 4096));
        client.send(A_OPEN, 3, 0, "shell:cat /data/local/tmp/big.json");
        const std::optional<Message> okay = client.next();
        // The device first confirms the stream: arg1 echoes the client's id 3, and arg0 carries
        // the device's own non-zero id, which every OKAY after this uses.
        QVERIFY(okay && okay->command == A_OKAY && okay->arg1 == 3 && okay->arg0 != 0);
        std::optional<Message> piece = client.next();
        QVERIFY(piece && piece->command == A_WRTE);
        QCOMPARE(piece->data.size(), 4096);
        // Nothing more comes until the piece is acknowledged.
        QVERIFY(!client.next(300));
        // After the 300 ms of silence, one OKAY releases the next piece.
        client.send(A_OKAY, 3, okay->arg0);
        QByteArray got = piece->data;
        // Reading goes on until something other than WRTE comes, which must be the CLSE.
        while ((piece = client.next()) && piece->command == A_WRTE) {
            QVERIFY(piece->data.size() <= 4096);
            QVERIFY(piece->checksum_ok);
            got += piece->data;
            client.send(A_OKAY, 3, okay->arg0);
        }
        QVERIFY(piece && piece->command == A_CLSE);
        QCOMPARE(got, big);

        // A client that takes more gets the device's own maximum.
        Client wide(m_device->address());
        QVERIFY(wide.handshake());
        QList<int> sizes;
        QCOMPARE(wide.run(1, "shell:cat /data/local/tmp/big.json", &sizes), big);
        // The 700 KiB file is larger than one piece, so the first piece is full and its size is
        // the limit itself.
        QCOMPARE(sizes.first(), int(MAX_PAYLOAD));
        QFile::remove(device_file("/data/local/tmp/big.json"));
    }

    void streams_side_by_side_and_refused_services()
    {
        Client client(m_device->address());
        QVERIFY(client.handshake());
        // A first stream runs to its end before the refused OPENs.
        QCOMPARE(client.run(1, "shell:echo one"), QByteArray("one\n"));
        // Services other than the plain shell are refused: CLSE with no stream of the device's.
        for (const QByteArray &service : {QByteArray("sync:"), QByteArray("shell,v2,raw:echo x"),
                                         QByteArray("reboot:")}) {
            client.send(A_OPEN, 9, 0, service + '\0');
            const std::optional<Message> refused = client.next();
            QVERIFY(refused);
            QCOMPARE(refused->command, A_CLSE);
            QCOMPARE(refused->arg0, quint32(0));
            QCOMPARE(refused->arg1, quint32(9));
        }
        // Still usable after that, and after the client closes a stream first.
        client.send(A_OPEN, 4, 0, "shell:echo four");
        const std::optional<Message> opened = client.next();
        QVERIFY(opened && opened->command == A_OKAY);
        // The client closes stream 4 before reading its output; any WRTE for it still on its way
        // is skipped by run(), which filters on arg1.
        client.send(A_CLSE, 4, opened->arg0);
        QCOMPARE(client.run(5, "shell:echo five"), QByteArray("five\n"));
    }

    void an_older_client_has_its_checksums_checked()
    {
        Client client(m_device->address());
        // The device answers an older version with its own VERSION and still serves the shell.
        const std::optional<Message> reply = client.handshake(0x01000000, 4096);
        QVERIFY(reply);
        QCOMPARE(reply->arg0, VERSION);
        QCOMPARE(client.run(1, "shell:echo ok"), QByteArray("ok\n"));
        QByteArray bad = encode(A_OPEN, 2, 0, "shell:echo no");
        // Changing the byte at offset 16 makes this message fail the device's integrity check, and
        // for this older client the device must drop the connection.
        bad[16] = char(bad[16] + 1);
        client.send_raw(bad);
        QVERIFY(client.closed_within(3000));
    }

    void peers_that_do_not_speak_the_transport_are_dropped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("within_ms");
        // Zeroing the byte at offset 20, the field the row calls the magic, makes the header
        // invalid.
        QByteArray wrong_magic = encode(A_CNXN, VERSION, 4096);
        wrong_magic[20] = 0;
        QByteArray oversized = encode(A_CNXN, VERSION, 4096);
        // Offset 12 holds the payload length; one more than MAX_PAYLOAD is over the device's
        // limit.
        qToLittleEndian<quint32>(MAX_PAYLOAD + 1, oversized.data() + 12);
        // Rows that send something complete but wrong get 2 s; the half message and the silence
        // rows depend on the device's deadline and get 8 s.
        QTest::newRow("HTTP") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << 2000;
        QTest::newRow("a wrong magic") << wrong_magic << 2000;
        QTest::newRow("a payload over the limit") << oversized << 2000;
        QTest::newRow("a stream before the handshake") << encode(A_OPEN, 1, 0, "shell:ls") << 2000;
        // Begun and never finished: the deadline ends it.
        QTest::newRow("half a message") << encode(A_CNXN, VERSION, 4096, "host::").left(28) << 8000;
        QTest::newRow("silence") << QByteArray() << 8000;
    }

    void peers_that_do_not_speak_the_transport_are_dropped()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, within_ms);
        Client client(m_device->address());
        QVERIFY(client.connected());
        // The silence row sends nothing at all.
        if (!bytes.isEmpty())
            client.send_raw(bytes);
        QVERIFY(client.closed_within(within_ms));
        // The device goes on serving others.
        QCOMPARE(run_shell("echo still here"), QByteArray("still here\n"));
    }

    void an_idle_client_stays_connected()
    {
        // A bridge server keeps its connection to a device open between commands.
        Client client(m_device->address());
        QVERIFY(client.handshake());
        // Longer than the time a begun message has to finish.
        QVERIFY(!client.closed_within(6500));
        // The same connection still runs a stream after the idle wait.
        QCOMPARE(client.run(1, "shell:echo later"), QByteArray("later\n"));
    }
};

QTEST_GUILESS_MAIN(TestSimulatorBridge)
#include "test_simulator_bridge.moc"
