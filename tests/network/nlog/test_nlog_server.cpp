/*
 * Tests NLogServer. It listens for HTTP requests, turns POST /nLog and POST /print bodies into
 * log_received and print_received signals, and hands out Lua header text from nlog_headers. That
 * text redirects a script's nLog and print calls to the server. The header text is compared with
 * tables in header_tables.txt, compiled with lua_compile_error, and run in a plain Lua state with
 * stubbed agent functions. Protocol tests start a server on a port from free_port_pair, send one
 * raw request through raw_http::exchange and check status, body, Content-Type and the spied
 * signals. cleanup() resets m_server so every test or row binds afresh.
 */
#include "common/test_support.h"
#include "formats/lua_syntax.h"
#include "network/nlog_headers.h"
#include "network/nlog_server.h"
#include "network/peers/free_port.h"
#include "network/peers/raw_http.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

using raw_http::body_of;
using raw_http::header_of;
using raw_http::status_of;

namespace {

// The header tables as written down for the agent's script context, one "| # | Space | Tabs |
// Piece |" row per line, each table after a line naming it.
QString header_from_tables(const QString &table, const QString &ip, int port)
{
    // A missing file or a bad row gives marker text instead of a header, so the caller's QCOMPARE
    // shows it.
    QFile file(QFINDTESTDATA("header_tables.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<no tables>");
    // The groups are: row number, leading space (yes, no or —), tab count or —, and the quoted
    // piece. "—" adds nothing.
    static const QRegularExpression row(
        QStringLiteral("^\\| (\\d+) \\| (—|yes|no) \\| (—|\\d) \\| \"(.*)\" \\|$"));
    QString header;
    bool in_table = false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // A line not starting with '|' opens the section whose trimmed text equals the table name,
        // and closes any other section. Only the rows under the named line are joined.
        if (!line.startsWith(QLatin1Char('|'))) {
            in_table = line.trimmed() == table;
            continue;
        }
        if (!in_table)
            continue;
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch())
            return QStringLiteral("<bad row: %1>").arg(line);
        if (m.captured(2) == QLatin1String("yes"))
            header += QLatin1Char(' ');
        if (m.captured(3) != QStringLiteral("—"))
            header += QString(m.captured(3).toInt(), QLatin1Char('\t'));
        // Pieces are concatenated in row order, each after its optional space and tabs.
        header += m.captured(4);
    }
    return header + ip + QStringLiteral("',") + QString::number(port) + QLatin1Char(')');
}

// Builds an HTTP/1.0 POST whose Content-Length is the exact body size.
QByteArray post(const QByteArray &path, const QByteArray &body)
{
    return "POST " + path + " HTTP/1.0\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

// Runs a header in a plain Lua 5.1 state with the few agent functions it needs, calls the
// given line and answers what the header posted ("url|body") and what reached the agent's own
// nLog, or the error.
QString run_header(const QString &header, int post_status, const char *call)
{
    // Each run gets a fresh Lua state, which is closed before returning.
    lua_State *state = luaL_newstate();
    luaL_openlibs(state);
    // The prelude stubs the agent functions. nLog records its arguments comma-joined in fallback,
    // and http.post records "url|body" in posted and returns post_status. These five lines put the
    // header on chunk line six and the call on line seven.
    const QByteArray prelude =
        "posted = nil fallback = nil\n"
        "table.deep_copy = function(t) return t end\n"
        "print = setmetatable({out = function() return '' end}, {__call = function() end})\n"
        "nLog = function(...) fallback = table.concat({...}, ',') end\n"
        "http = {post = function(url, timeout, headers, body) posted = url .. '|' .. body "
        "return " +
        QByteArray::number(post_status) + " end}\n";
    QString result;
    // The chunk's return value is "posted / fallback", with nil shown for unset values. On a load
    // or runtime error, the message on top of the stack is reported after "error: ".
    const QByteArray chunk = prelude + header.toUtf8() + "\n" + call +
                             "\nreturn tostring(posted) .. ' / ' .. tostring(fallback)";
    if (luaL_dostring(state, chunk.constData()) != 0)
        result = QStringLiteral("error: ") + QString::fromUtf8(lua_tostring(state, -1));
    else
        result = QString::fromUtf8(lua_tostring(state, -1));
    lua_close(state);
    return result;
}

} // namespace

class TestNLogServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<NLogServer> m_server;

    // The server must bind the requested first port itself, as port() confirms.
    void start_server()
    {
        const int first = free_port_pair();
        QVERIFY(first != 0);
        m_server = std::make_unique<NLogServer>(first);
        QVERIFY(m_server->start());
        QCOMPARE(m_server->port(), first);
    }

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }
    void cleanup() { m_server.reset(); }

    void headers_match_the_tables_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("nLog") << "nLog";
        QTest::newRow("print") << "print";
    }
    // Each header must match its table, end in the address call, stay on one line, and compile
    // both alone and joined with the other by a space.
    void headers_match_the_tables()
    {
        QFETCH(QString, table);
        const QString ip = QStringLiteral("192.168.1.5");
        const QString header = table == QLatin1String("nLog")
                                   ? nlog_headers::nlog_header(ip, 46999)
                                   : nlog_headers::print_header(ip, 46999);
        QCOMPARE(header, header_from_tables(table, ip, 46999));
        QVERIFY(header.endsWith(QStringLiteral("'192.168.1.5',46999)")));
        QVERIFY(!header.contains(QLatin1Char('\n')));
        QVERIFY2(lua_compile_error(header).isEmpty(), qPrintable(lua_compile_error(header)));
        // Joined as the runner joins them, the two still make one chunk.
        const QString both = nlog_headers::nlog_header(ip, 46999) + QLatin1Char(' ') +
                             nlog_headers::print_header(ip, 46999);
        QVERIFY(lua_compile_error(both).isEmpty());
    }

    void nlog_header_posts_and_falls_back()
    {
        const QString header = nlog_headers::nlog_header(QStringLiteral("10.0.0.7"), 47001);
        QCOMPARE(run_header(header, 200, "nLog('a', 7, 'b')"),
                 QStringLiteral("http://10.0.0.7:47001/nLog|a\t7\tb / nil"));
        // A failed post hands the call to the agent's own nLog.
        QCOMPARE(run_header(header, 500, "nLog('x')"),
                 QStringLiteral("http://10.0.0.7:47001/nLog|x / x"));
        QCOMPARE(run_header(header, 200, "posted = table.concat({nLog()}, ':')"),
                 QStringLiteral("10.0.0.7:47001 / nil"));
        // [LINE] is the caller's line: the call is the chunk's seventh.
        QCOMPARE(run_header(header, 200, "setNLogIP('10.0.0.8', '5') nLog('[LINE]')"),
                 QStringLiteral("http://10.0.0.8:5/nLog|[7] / nil"));
        const QString print = nlog_headers::print_header(QStringLiteral("10.0.0.7"), 47001);
        QCOMPARE(run_header(print, 200, "print('p', nil)"),
                 QStringLiteral("http://10.0.0.7:47001/print|p\tnil / nil"));
    }

    // With the first port held on AnyIPv4, the server takes first + 1. A second start() while
    // running still returns true, and stop() sets port() back to 0.
    void next_port_when_the_first_is_taken()
    {
        const int first = free_port_pair();
        QVERIFY(first != 0);
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress(QHostAddress::AnyIPv4), quint16(first)));
        NLogServer server(first);
        QVERIFY(server.start());
        QCOMPARE(server.port(), first + 1);
        QVERIFY(server.start()); // already running
        server.stop();
        QCOMPARE(server.port(), 0);
    }

    // Rows with an empty body or content_type skip that comparison. logs and prints list the
    // signal texts expected, in order.
    void protocol_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("content_type");
        QTest::addColumn<QStringList>("logs");
        QTest::addColumn<QStringList>("prints");

        const QStringList none;
        QTest::newRow("nLog") << post("/nLog", "a\tb") << 200 << QByteArray("ok")
                              << QByteArray("text/plain") << QStringList{"a\tb"} << none;
        QTest::newRow("print") << post("/print", "你好") << 200 << QByteArray("ok")
                               << QByteArray("text/plain") << none << QStringList{"你好"};
        // Each of the two invalid bytes becomes one replacement character.
        QTest::newRow("invalid bytes replaced")
            << post("/nLog", "x\xff\xfey") << 200 << QByteArray("ok") << QByteArray("text/plain")
            << QStringList{QString::fromUtf8("x\xef\xbf\xbd\xef\xbf\xbdy")} << none;
        // Without a length the body is empty, yet a log_received signal with empty text still
        // fires.
        QTest::newRow("no length, no body")
            << QByteArray("POST /nLog HTTP/1.0\r\n\r\nignored") << 200 << QByteArray("ok")
            << QByteArray("text/plain") << QStringList{QString()} << none;
        // A GET for this script path returns a stub script as UTF-8 text.
        QTest::newRow("stub script")
            << QByteArray("GET /VYKDo.lua HTTP/1.0\r\n\r\n") << 200 << QByteArray("-- VYKDo.lua\n")
            << QByteArray("text/plain; charset=utf-8") << none << none;
        // Paths are matched in exact case, /nLog needs POST, and a query string makes the path
        // unknown, so all three give 404.
        QTest::newRow("other case")
            << post("/nlog", "x") << 404 << QByteArray() << QByteArray() << none << none;
        QTest::newRow("get nLog") << QByteArray("GET /nLog HTTP/1.0\r\n\r\n") << 404 << QByteArray()
                                  << QByteArray() << none << none;
        QTest::newRow("query string")
            << post("/nLog?x=1", "x") << 404 << QByteArray() << QByteArray() << none << none;
        QTest::newRow("other method") << QByteArray("PUT /nLog HTTP/1.0\r\n\r\n") << 501
                                      << QByteArray() << QByteArray() << none << none;
        QTest::newRow("garbage") << QByteArray("\x16\x03\x01\x02\r\n\r\n") << 400 << QByteArray()
                                 << QByteArray() << none << none;
        // An Origin from another site, or Sec-Fetch-Site cross-site, gets 403 with no signal. An
        // Origin naming the server's own loopback address and port is served.
        QTest::newRow("form post from a web page")
            << QByteArray("POST /nLog HTTP/1.1\r\nOrigin: http://evil.example\r\n"
                          "Content-Type: text/plain\r\nContent-Length: 4\r\n\r\nfake")
            << 403 << QByteArray("Forbidden") << QByteArray() << none << none;
        QTest::newRow("another site, no origin")
            << QByteArray("POST /print HTTP/1.1\r\nSec-Fetch-Site: cross-site\r\n"
                          "Content-Length: 4\r\n\r\nfake")
            << 403 << QByteArray("Forbidden") << QByteArray() << none << none;
        QTest::newRow("the server's own origin")
            << QByteArray("POST /nLog HTTP/1.1\r\nOrigin: http://127.0.0.1:{port}\r\n"
                          "Content-Length: 4\r\n\r\nmine")
            << 200 << QByteArray("ok") << QByteArray() << QStringList{"mine"} << none;
    }
    void protocol()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, content_type);
        QFETCH(QStringList, logs);
        QFETCH(QStringList, prints);
        start_server();
        QSignalSpy log_spy(m_server.get(), &NLogServer::log_received);
        QSignalSpy print_spy(m_server.get(), &NLogServer::print_received);
        // The garbage row and the two refused browser rows each log a warning, which is marked as
        // expected here.
        if (request.startsWith("\x16"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("status 400")));
        if (QTest::currentDataTag() == QByteArray("form post from a web page") ||
            QTest::currentDataTag() == QByteArray("another site, no origin"))
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("refused a browser's request")));
        // The "{port}" placeholder in the own-origin row is filled in only now that the server's
        // port is known.
        request.replace("{port}", QByteArray::number(m_server->port()));
        const raw_http::Exchange reply = raw_http::exchange(m_server->port(), request);
        QTEST(status_of(reply.received), "status");
        // The server closes the connection after each reply.
        QVERIFY(reply.closed_by_server);
        if (!body.isEmpty())
            QCOMPARE(body_of(reply.received), body);
        if (!content_type.isEmpty())
            QCOMPARE(header_of(reply.received, "Content-Type"), content_type);
        // Signals come queued into this thread; give any stray one the chance to arrive.
        QTest::qWait(50);
        QStringList got_logs;
        for (const QList<QVariant> &args : std::as_const(log_spy))
            got_logs << args.first().toString();
        QStringList got_prints;
        for (const QList<QVariant> &args : std::as_const(print_spy))
            got_prints << args.first().toString();
        QCOMPARE(got_logs, logs);
        QCOMPARE(got_prints, prints);
    }

    // One connection sends nothing and another sends 3 of 10 declared body bytes. A third full
    // post must still be answered within 1.5 s and be the only one logged.
    void a_silent_client_does_not_stop_intake()
    {
        start_server();
        QSignalSpy logs(m_server.get(), &NLogServer::log_received);
        QTcpSocket silent;
        silent.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(m_server->port()));
        QVERIFY(silent.waitForConnected(2000));
        QTcpSocket half;
        half.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(m_server->port()));
        QVERIFY(half.waitForConnected(2000));
        half.write("POST /nLog HTTP/1.0\r\nContent-Length: 10\r\n\r\nabc");
        half.flush();

        QElapsedTimer clock;
        clock.start();
        const raw_http::Exchange reply =
            raw_http::exchange(m_server->port(), post("/nLog", "next"));
        QCOMPARE(status_of(reply.received), 200);
        QVERIFY(clock.elapsed() < 1500);
        QTRY_COMPARE(logs.size(), 1);
        QCOMPARE(logs.first().first().toString(), QStringLiteral("next"));

        // Both stalled connections are dropped at their read deadline.
        QTRY_VERIFY_WITH_TIMEOUT(silent.state() == QAbstractSocket::UnconnectedState, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(half.state() == QAbstractSocket::UnconnectedState, 5000);
        QCOMPARE(logs.size(), 1);
    }

    // Idle sockets beyond the table's size take the places of the oldest idle ones; every good
    // post still gets in.
    void idle_sockets_never_lock_posts_out()
    {
        start_server();
        QSignalSpy logs(m_server.get(), &NLogServer::log_received);
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        const auto open_idle = [&] {
            for (int i = 0; i < 40; ++i) {
                auto socket = std::make_unique<QTcpSocket>();
                socket->connectToHost(QHostAddress(QHostAddress::LocalHost),
                                      quint16(m_server->port()));
                QVERIFY(socket->waitForConnected(2000));
                idle.push_back(std::move(socket));
            }
        };
        for (int round = 0; round < 16; ++round) {
            // New idle sockets before every post, as a host that keeps renewing them would.
            if (round % 4 == 0)
                open_idle();
            const raw_http::Exchange reply =
                raw_http::exchange(m_server->port(), post("/nLog", QByteArray::number(round)));
            QCOMPARE(status_of(reply.received), 200);
        }
        QTRY_COMPARE(logs.size(), 16);
        for (int round = 0; round < 16; ++round)
            QCOMPARE(logs.at(round).first().toString(), QString::number(round));
    }

    // A 9999999999-byte declaration is refused with 413 and a warning. The next connection is then
    // served normally.
    void a_huge_body_is_refused_and_serving_goes_on()
    {
        start_server();
        QSignalSpy logs(m_server.get(), &NLogServer::log_received);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("status 413")));
        const raw_http::Exchange refused = raw_http::exchange(
            m_server->port(), "POST /nLog HTTP/1.0\r\nContent-Length: 9999999999\r\n\r\nabc");
        QCOMPARE(status_of(refused.received), 413);
        const raw_http::Exchange next = raw_http::exchange(m_server->port(), post("/nLog", "ok"));
        QCOMPARE(status_of(next.received), 200);
        QTRY_COMPARE(logs.size(), 1);
    }

    // Before start(), the getter gives empty text. Once running, it returns the header for the
    // given address and the server's port.
    void headers_need_a_running_server_and_a_reachable_device()
    {
        QTcpServer device;
        QVERIFY(device.listen(QHostAddress(QHostAddress::LocalHost), 0));
        const int first = free_port_pair();
        NLogServer server(first);
        QVERIFY(server.get_nlog_injection_code(QStringLiteral("127.0.0.1"), device.serverPort())
                    .isEmpty());
        QVERIFY(server.start());
        const QString header =
            server.get_nlog_injection_code(QStringLiteral("127.0.0.1"), device.serverPort());
        QCOMPARE(header, nlog_headers::nlog_header(QStringLiteral("127.0.0.1"), first));
        QCOMPARE(server.get_print_injection_code(QStringLiteral("127.0.0.1"), device.serverPort()),
                 nlog_headers::print_header(QStringLiteral("127.0.0.1"), first));
        QCOMPARE(server.local_ip(), QStringLiteral("127.0.0.1"));

        // After the device's port is closed, the getter warns and returns empty text. After
        // stop(), the print getter is empty too.
        const quint16 closed_port = device.serverPort();
        device.close();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("no route to device")));
        QVERIFY(server.get_nlog_injection_code(QStringLiteral("127.0.0.1"), closed_port).isEmpty());
        server.stop();
        QVERIFY(
            server.get_print_injection_code(QStringLiteral("127.0.0.1"), closed_port).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNLogServer)
#include "test_nlog_server.moc"
