/*
 * Tests SyslogClient, which connects to a device's log stream over WebSocket. It sorts each text
 * message with parse_log_message into syslog, print or nlog with a level, then emits a typed
 * signal followed by log_received with the raw text. StreamPeer stands in for the device on
 * loopback, and record collects both kinds of signals so that their order and content can be
 * compared. Further tests cover repeated connect calls, retrying an unreachable address, dropping
 * an oversized message, SyslogLink's bounded inbox, and a SimulatedDevice stream that is dropped
 * and restored.
 */
#include "common/simulated_device.h"
#include "common/test_support.h"
#include "network/log_message.h"
#include "network/syslog_client.h"
#include "network/syslog_worker.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

#include <memory>

// Registered so that the enum can be used as a test data column.
Q_DECLARE_METATYPE(LogMessage::Type)

namespace {

// A log stream on 127.0.0.1 that counts its clients and sends what it is told to.
class StreamPeer : public QObject
{
public:
    // Port 0 lets the system choose; port() reports the chosen port to the client under test.
    StreamPeer() : m_server(QStringLiteral("peer"), QWebSocketServer::NonSecureMode)
    {
        m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            // Drains every pending connection, since one signal may announce several. Each socket
            // is parented to the peer and leaves the list when it disconnects.
            while (QWebSocket *socket = m_server.nextPendingConnection()) {
                ++accepted;
                socket->setParent(this);
                m_clients << socket;
                connect(socket, &QWebSocket::disconnected, this,
                        [this, socket] { m_clients.removeAll(socket); });
            }
        });
    }
    ~StreamPeer() override
    {
        // The sockets go before the list their disconnection would touch.
        const QList<QWebSocket *> sockets = m_clients;
        m_clients.clear();
        for (QWebSocket *socket : sockets) {
            // Cutting the link before delete means the removal lambda never runs while sockets are
            // being destroyed.
            QObject::disconnect(socket, nullptr, this, nullptr);
            delete socket;
        }
    }
    int port() const { return m_server.serverPort(); }
    int open_clients() const { return int(m_clients.size()); }
    void send(const QString &text)
    {
        for (QWebSocket *socket : std::as_const(m_clients))
            socket->sendTextMessage(text);
    }
    // Ends every connection without a close frame, as a device that dies does.
    void abort_all()
    {
        for (QWebSocket *socket : std::as_const(m_clients))
            socket->abort();
    }

    // Counts every connection ever accepted and never goes down, unlike open_clients, so it can
    // show that no second connection was made.
    int accepted = 0;

private:
    QWebSocketServer m_server;
    QList<QWebSocket *> m_clients;
};

struct Received
{
    QStringList typed; // "kind:level:message"
    // log_received texts in arrival order.
    QStringList raw;
};

void record(SyslogClient &client, Received &into)
{
    // The lambdas capture into by reference, so it must outlive client. Each test keeps both in
    // the same scope, and reassigning into keeps the links valid.
    QObject::connect(&client, &SyslogClient::syslog_received, &client,
                     [&into](const QString &m, const QString &l) {
                         into.typed << QStringLiteral("syslog:%1:%2").arg(l, m);
                     });
    QObject::connect(&client, &SyslogClient::print_received, &client,
                     [&into](const QString &m, const QString &l) {
                         into.typed << QStringLiteral("print:%1:%2").arg(l, m);
                     });
    QObject::connect(&client, &SyslogClient::nlog_received, &client,
                     [&into](const QString &m, const QString &l) {
                         into.typed << QStringLiteral("nlog:%1:%2").arg(l, m);
                     });
    QObject::connect(&client, &SyslogClient::log_received, &client, [&into](const QString &raw) {
        // The typed signal always comes first.
        into.raw << raw;
        // After a typed signal and its raw one, both lists have the same length. A raw signal
        // arriving first leaves typed one short, so a marker is added that makes any comparison of
        // typed fail.
        if (into.raw.size() != into.typed.size())
            into.typed << QStringLiteral("<raw before typed>");
    });
}

} // namespace

class TestSyslogClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void message_sorting_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<LogMessage::Type>("type");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("message");
        const QString print_warn = R"({"type":"print","level":"warn","message":"hi"})";
        QTest::newRow("print warn") << print_warn << LogMessage::Type::PRINT << "warn" << "hi";
        // A missing level defaults to info.
        QTest::newRow("nlog") << R"({"type":"nlog","message":"n"})" << LogMessage::Type::NLOG
                              << "info" << "n";
        // An unknown type falls back to SYSLOG but keeps the level given.
        QTest::newRow("unknown type") << R"({"type":"other","level":"error","message":"o"})"
                                      << LogMessage::Type::SYSLOG << "error" << "o";
        const QString no_message = R"({"type":"print","level":"debug"})";
        // Without a message member, the whole raw text becomes the message.
        QTest::newRow("no message: the whole text")
            << no_message << LogMessage::Type::PRINT << "debug" << no_message;
        // Non-string members are turned into text: a number becomes its digits and an object its
        // compact JSON.
        QTest::newRow("members not text") << R"({"type":"print","level":3,"message":{"a":[1]}})"
                                          << LogMessage::Type::PRINT << "3" << R"({"a":[1]})";
        // (Written without raw strings: moc misreads a backslash inside one.)
        QTest::newRow("escapes") << "{\"type\":\"nlog\",\"message\":\"a\\\"b\\nc\"}"
                                 << LogMessage::Type::NLOG << "info" << "a\"b\nc";
        QTest::newRow("spaces between members")
            << " { \"message\" : \"m\" ,\n \"type\":\"print\" } " << LogMessage::Type::PRINT
            << "info" << "m";
        // Text after the object makes the line plain text, so it is SYSLOG with the whole line,
        // not PRINT.
        QTest::newRow("text after the object") << R"({"type":"print"} and more)"
                                               << LogMessage::Type::SYSLOG << "info"
                                               << R"({"type":"print"} and more)";
        QTest::newRow("plain text") << "boot done" << LogMessage::Type::SYSLOG << "info"
                                    << "boot done";
        QTest::newRow("json array") << "[1,2]" << LogMessage::Type::SYSLOG << "info" << "[1,2]";
        // Anything that is not one complete JSON object, such as plain words, an array or a
        // cut-off object, is SYSLOG at level info with the whole text as its message.
        QTest::newRow("broken json") << R"({"type":"print")" << LogMessage::Type::SYSLOG
                                     << "info" << R"({"type":"print")";
    }
    void message_sorting()
    {
        QFETCH(QString, raw);
        const LogMessage entry = parse_log_message(raw);
        // QTEST compares against the column of the same name in the current row.
        QTEST(entry.type, "type");
        QTEST(entry.level, "level");
        QTEST(entry.message, "message");
    }

    void dispatch_in_order_and_typed_first()
    {
        StreamPeer peer;
        SyslogClient client(peer.port());
        Received got;
        record(client, got);
        QSignalSpy connected(&client, &SyslogClient::connected);
        QVERIFY(client.connect_to_device(QStringLiteral("127.0.0.1")));
        QVERIFY(connected.wait(5000));
        QVERIFY(client.is_connected());
        peer.send(R"({"type":"print","level":"warn","message":"one"})");
        // A whitespace-only message is dropped and "  two  " arrives trimmed, so four sends give
        // three raw messages.
        peer.send(QStringLiteral("   \n\t "));
        peer.send(QStringLiteral("  two  "));
        peer.send(R"({"type":"nlog","message":"three"})");
        QTRY_COMPARE(got.raw.size(), 3);
        QCOMPARE(got.typed, (QStringList{"print:warn:one", "syslog:info:two", "nlog:info:three"}));
        QCOMPARE(got.raw.at(1), QStringLiteral("two"));
    }

    void same_address_twice_opens_one_connection()
    {
        StreamPeer peer;
        SyslogClient client(peer.port());
        QSignalSpy connected(&client, &SyslogClient::connected);
        client.connect_to_device(QStringLiteral("127.0.0.1"));
        QVERIFY(connected.wait(5000));
        // A second call for the address already connected must neither open a new connection nor
        // emit connected again.
        client.connect_to_device(QStringLiteral("127.0.0.1"));
        QTest::qWait(300);
        QCOMPARE(peer.accepted, 1);
        QCOMPARE(connected.size(), 1);

        QSignalSpy disconnected(&client, &SyslogClient::disconnected);
        client.disconnect();
        // disconnect emits disconnected before it returns.
        QCOMPARE(disconnected.size(), 1);
        QVERIFY(!client.is_connected());
        QTRY_COMPARE(peer.open_clients(), 0);
        // Nothing more arrives once stopped.
        QTest::qWait(200);
        QCOMPARE(disconnected.size(), 1);
    }

    void unreachable_device_retries_until_stopped()
    {
        QTcpServer probe;
        // Listening and then closing yields a loopback port where nothing accepts, so every
        // attempt is refused.
        QVERIFY(probe.listen(QHostAddress(QHostAddress::LocalHost), 0));
        const int port = probe.serverPort();
        probe.close();
        SyslogClient client(port);
        QSignalSpy disconnected(&client, &SyslogClient::disconnected);
        const QRegularExpression refused(QStringLiteral("log stream ws://"));
        // One warning is expected per failed attempt: the first attempt and the single retry
        // waited for below.
        QTest::ignoreMessage(QtWarningMsg, refused);
        QTest::ignoreMessage(QtWarningMsg, refused);
        client.connect_to_device(QStringLiteral("127.0.0.1"));
        QVERIFY(disconnected.wait(3000));
        // The second failure comes after one retry delay.
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 2, SyslogWorker::RETRY_MS + 3000);
        QElapsedTimer clock;
        clock.start();
        client.disconnect();
        // Stopping must not wait for a pending retry.
        QVERIFY(clock.elapsed() < 1000);
        // Waiting past another retry period shows that no attempt is made after disconnect.
        QTest::qWait(SyslogWorker::RETRY_MS + 500);
        QCOMPARE(disconnected.size(), 2); // none from disconnect: nothing was open
    }

    void oversize_message_drops_the_connection_not_the_client()
    {
        StreamPeer peer;
        SyslogClient client(peer.port());
        Received got;
        record(client, got);
        QSignalSpy connected(&client, &SyslogClient::connected);
        QSignalSpy disconnected(&client, &SyslogClient::disconnected);
        client.connect_to_device(QStringLiteral("127.0.0.1"));
        QVERIFY(connected.wait(5000));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("log stream ws://")));
        // The characters are ASCII, so the byte size is MAX_MESSAGE_BYTES + 16, past the limit.
        peer.send(QString(int(SyslogWorker::MAX_MESSAGE_BYTES) + 16, QLatin1Char('x')));
        QVERIFY(disconnected.wait(5000));
        // The oversized message is not delivered at all.
        QVERIFY(got.raw.isEmpty());
        // It comes back by itself and goes on receiving.
        QVERIFY(connected.wait(SyslogWorker::RETRY_MS + 3000));
        peer.send(QStringLiteral("after"));
        QTRY_COMPARE(got.raw, QStringList{QStringLiteral("after")});

        // The next loss is told with its own reason, not the oversize one from before.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "^log stream ws://\\S+: (?!Maximum framesize)")));
        peer.abort_all();
        QVERIFY(disconnected.wait(5000));
        client.disconnect();
    }

    // The reader fell behind: the oldest waiting messages go, the newest always stay, and the
    // reader learns how many went, right before the first message after the gap.
    void a_full_inbox_drops_the_oldest()
    {
        SyslogLink link;
        // Each message is a quarter of the limit, so only four fit, and the fifth and sixth push
        // out the two oldest.
        const qsizetype quarter = SyslogLink::MAX_PENDING_CHARS / 4;
        for (int i = 0; i < 6; ++i) {
            QString message(quarter, QLatin1Char('x'));
            // The first character numbers each message so that the survivors can be named.
            message[0] = QChar(u'0' + i);
            link.push(QStringList{message});
        }
        QStringList firsts;
        QList<qint64> gaps;
        qint64 dropped = 0;
        // Each take returns one pushed batch and sets dropped to how many messages were discarded
        // just before it; an empty batch ends the loop.
        for (QStringList batch = link.take(&dropped); !batch.isEmpty(); batch = link.take(&dropped)) {
            firsts << batch.first().left(1);
            gaps << dropped;
        }
        QCOMPARE(firsts, (QStringList{"2", "3", "4", "5"}));
        QCOMPARE(gaps, (QList<qint64>{2, 0, 0, 0}));

        // One batch too large by itself keeps its newest messages.
        link.push(QStringList{QString(quarter * 3, QLatin1Char('a')),
                              QString(quarter * 3, QLatin1Char('b'))});
        const QStringList kept = link.take(&dropped);
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept.first().startsWith(QLatin1Char('b')));
        QCOMPARE(dropped, 1);
    }

    void simulator_stream_survives_a_drop()
    {
        SimulatedDevice device;
        // Fails with the device's own error text if the simulator could not start.
        QVERIFY2(device.is_ready(), qPrintable(device.error()));
        SyslogClient client;
        Received got;
        record(client, got);
        QSignalSpy connected(&client, &SyslogClient::connected);
        QSignalSpy disconnected(&client, &SyslogClient::disconnected);
        // Uses the client's default port, unlike the StreamPeer tests, which pass one.
        client.connect_to_device(device.address());
        QVERIFY(connected.wait(5000));
        QVERIFY(device.send_log(R"({"type":"print","level":"warn","message":"from sim"})"));
        QTRY_COMPARE(got.typed, QStringList{QStringLiteral("print:warn:from sim")});

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("log stream ws://")));
        // The control calls below run event loops of their own, so the signals are counted
        // rather than waited for.
        QVERIFY(device.drop_websocket());
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, SyslogWorker::RETRY_MS + 5000);
        QVERIFY(device.send_log("plain line"));
        QTRY_COMPARE(got.raw.size(), 2);
        QCOMPARE(got.typed.last(), QStringLiteral("syslog:info:plain line"));

        // A burst arrives whole, in order, and ends with its marker.
        got = Received();
        QVERIFY(device.burst(2000));
        // The long timeout covers delivery of the whole burst.
        QTRY_VERIFY_WITH_TIMEOUT(!got.raw.isEmpty() && got.raw.last().contains("BURST_DONE 2000"),
                                 20000);
        // Checks that exactly 2001 raw messages arrived, with the last one carrying the marker.
        QCOMPARE(got.raw.size(), 2001);
        client.disconnect();
    }
};

QTEST_GUILESS_MAIN(TestSyslogClient)
#include "test_syslog_client.moc"
