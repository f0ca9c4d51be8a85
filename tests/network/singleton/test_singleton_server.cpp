/*
 * Exercises the single-instance service end to end over loopback TCP. SingletonServer reads its
 * port from config, and try_acquire either starts serving or finds a holder, while
 * activate_existing and send_files_to_existing talk to a running instance. Requests are written
 * byte for byte through raw_http::exchange, so each test controls the exact headers, and replies
 * are checked by status, body and framing. start_service connects handlers that count activations
 * and collect file batches in the fixture fields. init clears those fields and cleanup stops and
 * drops the server, so no row sees another row's traffic.
 */
#include "common/test_support.h"
#include "core/config.h"
#include "foreign_listener.h"
#include "network/peers/raw_http.h"
#include "network/singleton_server.h"
#include "network/singleton_service.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <future>
#include <memory>
#include <vector>

namespace {

// Asks the system for an unused loopback port by listening on port 0. The probe closes when it
// leaves scope, so the number is free again but not reserved. Returns 0 when no port could be
// bound, which every caller treats as failure.
int free_port()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress(QHostAddress::LocalHost), 0))
        return 0;
    return probe.serverPort();
}

} // namespace

using raw_http::body_of;
using raw_http::Exchange;
using raw_http::status_of;

class TestSingletonServer : public QObject
{
    Q_OBJECT

    int m_port = 0;
    // Only set by start_service; cleanup stops and releases it after every test function and data
    // row.
    std::unique_ptr<SingletonServer> m_server;
    int m_activations = 0;
    // Holds one entry per open_files_requested signal, so a request carrying two paths counts as
    // one batch of two.
    QList<QStringList> m_file_batches;

    // Starts the service on a fresh loopback port and records its signals in this thread.
    bool start_service()
    {
        m_port = free_port();
        // The port is written to config before the server is built, because SingletonServer takes
        // its port from the settings at construction, as port_comes_from_settings shows.
        config().set_int(QStringLiteral("Singleton"), QStringLiteral("port"), m_port);
        m_server = std::make_unique<SingletonServer>();
        connect(m_server.get(), &SingletonServer::activate_requested, this,
                [this] { ++m_activations; });
        connect(m_server.get(), &SingletonServer::open_files_requested, this,
                [this](const QStringList &paths) { m_file_batches.append(paths); });
        // True only if a port was found, the server adopted exactly that port, and acquiring left
        // it serving. try_acquire can return true without serving when another program holds the
        // port, as foreign_listener_does_not_block_start shows.
        return m_port != 0 && m_server->port() == m_port && m_server->try_acquire() &&
               m_server->is_running();
    }

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void init()
    {
        // Reset for every test function and every data row, since one fixture object is shared
        // across them.
        m_activations = 0;
        m_file_batches.clear();
    }

    void cleanup()
    {
        // stop runs before the reset so the port is released explicitly. Calling it on a server
        // that never started is allowed, as stop_is_safe_and_frees_the_port checks.
        if (m_server)
            m_server->stop();
        m_server.reset();
    }

    void port_comes_from_settings_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("expected");
        // An absent setting must give DEFAULT_PORT. Zero, negative and over-65535 values must give
        // 46998 instead of the stored number, while a valid port is used as stored.
        QTest::newRow("absent") << QVariant() << int(SingletonServer::DEFAULT_PORT);
        QTest::newRow("zero") << QVariant(0) << 46998;
        QTest::newRow("stored port") << QVariant(47123) << 47123;
        QTest::newRow("negative") << QVariant(-3) << 46998;
        QTest::newRow("beyond range") << QVariant(70000) << 46998;
    }
    void port_comes_from_settings()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        // Cleared first so that a port left by start_service in an earlier test cannot stand in
        // for the absent row. A value is set only for rows that carry one.
        config().clear();
        if (stored.isValid())
            config().set(QStringLiteral("Singleton"), QStringLiteral("port"), stored);
        SingletonServer server;
        QCOMPARE(server.port(), expected);
        // Building a server only reads the port; nothing is served until try_acquire.
        QVERIFY(!server.is_running());
    }

    void protocol_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("activations");
        QTest::addColumn<QStringList>("files");

        // Builds an HTTP/1.0 POST whose Content-Length is the byte count of the body, so for the
        // UTF-8 row it counts encoded bytes, not characters.
        const auto post = [](const QByteArray &path, const QByteArray &body) {
            return "POST " + path +
                   " HTTP/1.0\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
                   body;
        };
        QTest::newRow("active") << QByteArray("GET /active HTTP/1.0\r\n\r\n") << 200
                                << QByteArray("OK") << 1 << QStringList();
        QTest::newRow("ping") << QByteArray("GET /ping HTTP/1.0\r\n\r\n") << 200
                              << QByteArray("PONG") << 0 << QStringList();
        QTest::newRow("ping with query") << QByteArray("GET /ping?from=test HTTP/1.1\r\n\r\n")
                                         << 200 << QByteArray("PONG") << 0 << QStringList();
        QTest::newRow("two files in order")
            << post("/openFiles", "a.png\nb.lua") << 200 << QByteArray("OK") << 0
            << QStringList{"a.png", "b.lua"};
        QTest::newRow("lines trimmed, blanks dropped")
            << post("/openFiles?x=1", "  /tmp/a b.png \r\n\n\t\nnotes.txt\r\n") << 200
            << QByteArray("OK") << 0 << QStringList{"/tmp/a b.png", "notes.txt"};
        QTest::newRow("utf-8 path")
            << post("/openFiles", QStringLiteral("/tmp/截图.PNG").toUtf8()) << 200
            << QByteArray("OK") << 0 << QStringList{QStringLiteral("/tmp/截图.PNG")};
        QTest::newRow("only blank lines")
            << post("/openFiles", "\n  \r\n\t\n") << 200 << QByteArray("OK") << 0 << QStringList();
        // Without a Content-Length the trailing a.png is not read as a body, so the request
        // succeeds but no batch is emitted.
        QTest::newRow("no length, no body") << QByteArray("POST /openFiles HTTP/1.0\r\n\r\na.png")
                                            << 200 << QByteArray("OK") << 0 << QStringList();
        QTest::newRow("invalid utf-8") << post("/openFiles", "a\xff\xfe.png") << 400
                                       << QByteArray("Bad Request") << 0 << QStringList();
        QTest::newRow("get openFiles") << QByteArray("GET /openFiles HTTP/1.0\r\n\r\n") << 404
                                       << QByteArray("Not Found") << 0 << QStringList();
        QTest::newRow("post active")
            << post("/active", "") << 404 << QByteArray("Not Found") << 0 << QStringList();
        QTest::newRow("unknown path") << QByteArray("GET /activate HTTP/1.0\r\n\r\n") << 404
                                      << QByteArray("Not Found") << 0 << QStringList();
        QTest::newRow("other method") << QByteArray("DELETE /active HTTP/1.0\r\n\r\n") << 405
                                      << QByteArray("Method Not Allowed") << 0 << QStringList();
        // The 403 rows carry a foreign Origin, an Origin of null, or a cross-site Sec-Fetch-Site.
        // The last two rows show that the service's own origin and Sec-Fetch-Site none are still
        // accepted.
        QTest::newRow("from a web page")
            << QByteArray("POST /openFiles HTTP/1.1\r\nOrigin: http://example.invalid\r\n"
                          "Content-Length: 5\r\n\r\na.png")
            << 403 << QByteArray("Forbidden") << 0 << QStringList();
        QTest::newRow("image from another site")
            << QByteArray("GET /active HTTP/1.1\r\nSec-Fetch-Site: cross-site\r\n\r\n") << 403
            << QByteArray("Forbidden") << 0 << QStringList();
        QTest::newRow("opaque origin") << QByteArray("POST /openFiles HTTP/1.1\r\nOrigin: null\r\n"
                                                     "Content-Length: 5\r\n\r\na.png")
                                       << 403 << QByteArray("Forbidden") << 0 << QStringList();
        // {port} is replaced by the live port in protocol(), so this Origin names the service
        // itself.
        QTest::newRow("the service's own origin")
            << QByteArray("POST /openFiles HTTP/1.1\r\nOrigin: http://127.0.0.1:{port}\r\n"
                          "Sec-Fetch-Site: same-origin\r\nContent-Length: 5\r\n\r\na.png")
            << 200 << QByteArray("OK") << 0 << QStringList{"a.png"};
        QTest::newRow("typed into the address bar")
            << QByteArray("GET /active HTTP/1.1\r\nSec-Fetch-Site: none\r\n\r\n") << 200
            << QByteArray("OK") << 1 << QStringList();
    }
    void protocol()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, activations);
        QFETCH(QStringList, files);
        QVERIFY(start_service());
        // Only the own-origin row contains the placeholder; for every other row the replace
        // changes nothing.
        request.replace("{port}", QByteArray::number(m_port));
        // Each refusal is expected to log a warning, and ignoreMessage also fails the row if that
        // warning never comes.
        if (status == 403)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("refused a browser's request")));

        const Exchange ex = raw_http::exchange(m_port, request);
        // The server must close the connection after one answer; on failure the bytes received are
        // shown.
        QVERIFY2(ex.closed_by_server, ex.received.constData());
        QCOMPARE(status_of(ex.received), status);
        QCOMPARE(body_of(ex.received), body);
        // Every answer, success or error, is plain text with a Content-Length equal to its body
        // size.
        QVERIFY(ex.received.contains("\r\nContent-Type: text/plain\r\n"));
        QVERIFY(ex.received.contains("\r\nContent-Length: " + QByteArray::number(body.size())));

        // The signals were posted before the answer left, so one pass of the queue delivers them.
        QCoreApplication::processEvents();
        QCOMPARE(m_activations, activations);
        // An empty files column means no open_files_requested signal at all, not an empty batch,
        // so requests with only blank lines emit nothing.
        QCOMPARE(m_file_batches.size(), files.isEmpty() ? 0 : 1);
        if (!files.isEmpty())
            QCOMPARE(m_file_batches.first(), files);
    }

    void second_start_hands_over()
    {
        QVERIFY(start_service());
        // A second server reads the same setting and so aims at the same port.
        SingletonServer second;
        QCOMPARE(second.port(), m_port);
        // The first instance holds the port, so acquiring fails and the second does not serve; the
        // client helpers then hand the work over.
        QVERIFY(!second.try_acquire());
        QVERIFY(!second.is_running());

        QVERIFY(send_files_to_existing({QStringLiteral("a.png"), QStringLiteral("b.lua")}, m_port));
        QTRY_COMPARE(m_file_batches.size(), 1);
        QCOMPARE(m_file_batches.first(), (QStringList{"a.png", "b.lua"}));

        QVERIFY(activate_existing(m_port));
        QTRY_COMPARE(m_activations, 1);
        // Activation must not produce a file batch of its own.
        QCOMPARE(m_file_batches.size(), 1);
    }

    void client_without_instance_answers_false()
    {
        // Nothing listens on a port freshly released by free_port, so both helpers must report
        // failure.
        const int port = free_port();
        QVERIFY(port != 0);
        QVERIFY(!activate_existing(port));
        QVERIFY(!send_files_to_existing({QStringLiteral("a.png")}, port));
    }

    void client_gives_up_on_a_silent_listener()
    {
        // An empty answer makes the listener accept and then stay quiet. The helpers must time out
        // and return false rather than wait forever.
        ForeignListener silent{QByteArray()};
        const int port = silent.start_listening();
        QVERIFY(port != 0);
        QVERIFY(!activate_existing(port));
        QVERIFY(!send_files_to_existing({QStringLiteral("a.png")}, port));
    }

    // With every connection slot taken the service turns newcomers away at once; a second start
    // that meets it then must still find it, not open a second window.
    void busy_service_is_still_ours()
    {
        QVERIFY(start_service());
        std::vector<std::unique_ptr<QTcpSocket>> hogs;
        // Opens exactly MAX_CONNECTIONS idle connections so that every slot is taken.
        for (int i = 0; i < SingletonService::MAX_CONNECTIONS; ++i) {
            hogs.push_back(std::make_unique<QTcpSocket>());
            hogs.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(m_port));
            QVERIFY(hogs.back()->waitForConnected(2000));
        }
        // The service serves connections in the order they came, so the slots are full when
        // the second start's first ping arrives.
        SingletonServer second;
        // try_acquire runs on its own thread so that this thread keeps processing events during
        // qWait and can free the slots while the second start is still asking.
        auto acquired = std::async(std::launch::async, [&second] { return second.try_acquire(); });
        QTest::qWait(300);
        for (auto &hog : hogs)
            hog->abort();
        // false means the second start recognised the busy service as the running instance instead
        // of starting to serve itself.
        QVERIFY(!acquired.get());
        QVERIFY(!second.is_running());
        // Once the hogs are gone, the original service still accepts work.
        QVERIFY(send_files_to_existing({QStringLiteral("e.lua")}, m_port));
        QTRY_COMPARE(m_file_batches.size(), 1);
    }

    void foreign_listener_does_not_block_start_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("hang_up");
        // Each row puts a program on the port that is not the service: one answering non-HTTP
        // bytes, one answering with a different HTTP body, one staying silent, and one closing
        // each connection as soon as it is accepted.
        QTest::newRow("garbage") << QByteArray("\x13\x37 not http at all\r\n\r\n") << false;
        QTest::newRow("other http service") << QByteArray("HTTP/1.0 200 OK\r\n\r\nHELLO") << false;
        QTest::newRow("silent") << QByteArray() << false;
        // Looks like a busy service at first; asked again until the time is up.
        QTest::newRow("hangs up at once") << QByteArray() << true;
    }
    void foreign_listener_does_not_block_start()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, hang_up);
        ForeignListener foreign{answer, hang_up};
        const int port = foreign.start_listening();
        QVERIFY(port != 0);
        // The server is pointed at the foreign port through the setting it reads on construction.
        config().set_int(QStringLiteral("Singleton"), QStringLiteral("port"), port);
        SingletonServer server;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("held by another")));
        // Acquiring must still succeed, with a warning that the port is held by another, but the
        // server does not serve; stop on that server leaves it not running.
        QVERIFY(server.try_acquire());
        QVERIFY(!server.is_running());
        server.stop();
        QVERIFY(!server.is_running());
    }

    void stop_is_safe_and_frees_the_port()
    {
        // stop on a server that never acquired must leave it not running.
        SingletonServer never_started;
        never_started.stop();
        QVERIFY(!never_started.is_running());

        QVERIFY(start_service());
        m_server->stop();
        QVERIFY(!m_server->is_running());
        // A second stop on an already stopped server is allowed.
        m_server->stop();
        QVERIFY(!activate_existing(m_port));
        QTcpServer reuse;
        // Binding the same port again proves that stop released the listening socket.
        QVERIFY(reuse.listen(QHostAddress(QHostAddress::LocalHost), quint16(m_port)));
    }

    void silent_clients_do_not_block_others()
    {
        QVERIFY(start_service());
        // silent sends nothing, and half sends part of a header with no blank line, so neither
        // request is ever complete.
        QTcpSocket silent;
        silent.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(m_port));
        QVERIFY(silent.waitForConnected(2000));
        QTcpSocket half;
        half.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(m_port));
        QVERIFY(half.waitForConnected(2000));
        half.write("GET /active HTTP/1.0\r\nHost: 127");
        QVERIFY(half.waitForBytesWritten(2000));

        // A complete request must be served while both stalled connections are still open.
        QVERIFY(send_files_to_existing({QStringLiteral("c.lua")}, m_port));
        QTRY_COMPARE(m_file_batches.size(), 1);

        // Both stalled connections are dropped by the server without an answer.
        for (QTcpSocket *socket : {&silent, &half}) {
            // A socket may already be closed by now, so only open ones are waited on, with a long
            // timeout that covers the server's own idle limit.
            if (socket->state() == QAbstractSocket::ConnectedState)
                QVERIFY(socket->waitForDisconnected(10000));
            QCOMPARE(socket->readAll(), QByteArray());
        }
        QCoreApplication::processEvents();
        // The half-written GET /active must never count as an activation.
        QCOMPARE(m_activations, 0);
    }

    void hostile_input_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status"); // 0: closed without an answer

        // The 413 comes from the declared length alone; only three body bytes are sent.
        QTest::newRow("declared body over 1 MiB")
            << QByteArray("POST /openFiles HTTP/1.0\r\nContent-Length: 1048577\r\n\r\nabc") << 413;
        // This length does not fit in any 64-bit integer (it is ten times 2^64) and must still be
        // refused as too large.
        QTest::newRow("huge length")
            << QByteArray(
                   "POST /openFiles HTTP/1.0\r\nContent-Length: 184467440737095516160\r\n\r\n")
            << 413;
        QByteArray garbage(4096, '\0');
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 131 + 7) % 256);
        QTest::newRow("binary garbage") << garbage + "\r\n\r\n" << 400;
        // This input never reaches a header end, so the size limit decides the answer, not a parse
        // error.
        QTest::newRow("garbage without end") << QByteArray(20000, '\x9c') << 431;
        QTest::newRow("header section too large")
            << QByteArray("GET /active HTTP/1.0\r\nX-Pad: ") + QByteArray(20000, 'p') + "\r\n\r\n"
            << 431;
        // The body never completes, so the server must close without writing anything.
        QTest::newRow("length longer than the data")
            << QByteArray("POST /openFiles HTTP/1.0\r\nContent-Length: 50\r\n\r\na.png") << 0;
        QTest::newRow("bad length")
            << QByteArray("POST /openFiles HTTP/1.0\r\nContent-Length: x\r\n\r\n") << 400;
        // A chunked body is refused with 501 instead of being decoded.
        QTest::newRow("chunked body")
            << QByteArray("POST /openFiles HTTP/1.1\r\nTransfer-Encoding: "
                          "chunked\r\n\r\n5\r\na.png\r\n0\r\n\r\n")
            << 501;
    }
    void hostile_input()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QVERIFY(start_service());

        // The longer 10000 ms limit leaves room for the server to give up on the incomplete body
        // in the status 0 row.
        const Exchange ex = raw_http::exchange(m_port, request, 10000);
        QVERIFY(ex.closed_by_server);
        if (status == 0)
            QCOMPARE(ex.received, QByteArray());
        else
            QCOMPARE(status_of(ex.received), status);

        // The service still answers afterwards and nothing was acted upon.
        QVERIFY(activate_existing(m_port));
        QTRY_COMPARE(m_activations, 1);
        QCOMPARE(m_file_batches.size(), 0);
    }

    void pipelined_request_is_not_served()
    {
        QVERIFY(start_service());
        // Three requests are sent in one write; only the first is answered before the server
        // closes.
        const Exchange ex = raw_http::exchange(
            m_port, "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /active HTTP/1.1\r\n\r\n"
                    "POST /openFiles HTTP/1.1\r\nContent-Length: 5\r\n\r\na.png");
        QVERIFY(ex.closed_by_server);
        QCOMPARE(status_of(ex.received), 200);
        QCOMPARE(body_of(ex.received), QByteArray("PONG"));
        // The reply holds exactly one status line, and answers use HTTP/1.0 even when the request
        // came over 1.1.
        QCOMPARE(ex.received.count("HTTP/1.0"), 1);
        QCoreApplication::processEvents();
        // Neither the pipelined GET /active nor the POST may be acted on.
        QCOMPARE(m_activations, 0);
        QCOMPARE(m_file_batches.size(), 0);
    }

    void many_requests_in_a_row()
    {
        QVERIFY(start_service());
        for (int i = 0; i < 20; ++i)
            QVERIFY(send_files_to_existing({QStringLiteral("f%1.lua").arg(i)}, m_port));
        // Twenty separate connections in a row each produce their own batch, and the batches
        // arrive in the order sent.
        QTRY_COMPARE(m_file_batches.size(), 20);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(m_file_batches[i], QStringList{QStringLiteral("f%1.lua").arg(i)});
    }
};

QTEST_GUILESS_MAIN(TestSingletonServer)
#include "test_singleton_server.moc"
