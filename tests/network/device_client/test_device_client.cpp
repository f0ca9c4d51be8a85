/*
 * Tests DeviceClient's HTTP calls against local peers. HttpTestPeer records requests and answers
 * with set replies, and HostilePeer misbehaves per request path. This file's DroppingListener and
 * RawPeer accept connections and either drop them or send fixed raw bytes. connect_client gives
 * each request test a client whose /deviceid call was answered and then cleared from the peer, and
 * cleanup resets both after every test. The cases check the method, path, headers and body each
 * call sends, and how replies and status codes become success or error text. They also cover
 * retries and the limits on headers, size, compression and redirects.
 */
#include "common/test_support.h"
#include "formats/lua_syntax.h"
#include "network/device_client.h"
#include "network/peers/hostile_peer.h"
#include "network/peers/http_test_peer.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using Reply = HttpTestPeer::Reply;
using Call = std::function<void(DeviceClient &)>;
// Lets data rows carry a callable that makes one call on the client.
Q_DECLARE_METATYPE(Call)

namespace {

QJsonObject json_of(const QByteArray &body)
{
    // A body that is not a JSON object gives an empty object, so later lookups yield empty values
    // and the comparisons fail rather than crash.
    return QJsonDocument::fromJson(body).object();
}

// Accepts connections and drops each at once, counting them: a device that is there but never
// answers a request.
class DroppingListener : public QTcpServer
{
public:
    DroppingListener()
    {
        // Port 0 asks for any free localhost port; serverPort gives the one chosen.
        listen(QHostAddress(QHostAddress::LocalHost), 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection on each signal, since several may queue before the
            // slot runs. abort resets the connection rather than closing it in an orderly way.
            while (QTcpSocket *socket = nextPendingConnection()) {
                ++accepted;
                socket->abort();
                socket->deleteLater();
            }
        });
    }
    int accepted = 0;
};

// Answers every request with the given raw bytes, then closes the connection (or keeps it
// open).
class RawPeer : public QTcpServer
{
public:
    explicit RawPeer(const QByteArray &answer, bool close = true)
        : close_after_answer(close), m_answer(answer)
    {
        // Listens on a free localhost port, the same way DroppingListener does.
        listen(QHostAddress(QHostAddress::LocalHost), 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                ++accepted;
                // Parented to the server, so each socket lives as long as the peer does.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Whatever the request holds is read and discarded. The same answer is then
                    // written on every readyRead.
                    socket->readAll();
                    socket->write(m_answer);
                    if (close_after_answer)
                        socket->disconnectFromHost();
                });
            }
        });
    }
    int accepted = 0;
    // When false, the socket stays open after answering, so the client has to end the call itself,
    // as the oversize test needs.
    bool close_after_answer;

private:
    QByteArray m_answer;
};

} // namespace

class TestDeviceClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<HttpTestPeer> m_peer;
    std::unique_ptr<DeviceClient> m_client;

    // A client connected to a fresh peer, with the id request already answered.
    void connect_client()
    {
        m_peer = std::make_unique<HttpTestPeer>();
        // The spaces and newline around the id show that the client trims the reply;
        // connect_stores_the_device_id expects SIM-01.
        m_peer->set_reply("GET", "/deviceid", {200, "  SIM-01 \n"});
        m_client = std::make_unique<DeviceClient>();
        QVERIFY(m_client->connect_to(QStringLiteral("127.0.0.1"), m_peer->port()));
        // Drops the /deviceid request from the log, so only_request sees just the call under test.
        m_peer->clear();
    }

    HttpTestPeer::Request only_request()
    {
        const QList<HttpTestPeer::Request> requests = m_peer->requests();
        // Only warns when the count is wrong. value(0) then gives a default request, whose empty
        // fields make the following comparisons fail.
        if (requests.size() != 1)
            qWarning() << "expected one request, got" << requests.size();
        return requests.value(0);
    }

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void cleanup()
    {
        // Runs after each test, so every test starts without the previous test's peer or client.
        m_client.reset();
        m_peer.reset();
    }

    void connect_stores_the_device_id()
    {
        HttpTestPeer peer;
        peer.set_reply("GET", "/deviceid", {200, "  SIM-01 \n"});
        DeviceClient client;
        QSignalSpy connected(&client, &DeviceClient::connected);
        QVERIFY(!client.is_connected());
        QVERIFY(client.connect_to(QStringLiteral("127.0.0.1"), peer.port()));
        QVERIFY(client.is_connected());
        QCOMPARE(connected.size(), 1);
        QCOMPARE(client.device()->device_id, QStringLiteral("SIM-01"));
        QCOMPARE(client.base_url(), peer.base_url());
        QCOMPARE(peer.requests().first().method, QByteArray("GET"));

        QSignalSpy disconnected(&client, &DeviceClient::disconnected);
        client.disconnect();
        QVERIFY(!client.is_connected());
        QVERIFY(client.base_url().isEmpty());
        QCOMPARE(disconnected.size(), 1);
    }

    void connect_to_a_device_that_says_no()
    {
        HttpTestPeer peer;
        // A 404 is still an answer, so connect fails quietly: no error signal, no retry, one
        // request.
        peer.set_reply("GET", "/deviceid", {404, "no"});
        DeviceClient client;
        QSignalSpy errors(&client, &DeviceClient::error_occurred);
        QVERIFY(!client.connect_to(QStringLiteral("127.0.0.1"), peer.port()));
        QVERIFY(!client.is_connected());
        QCOMPARE(errors.size(), 0);
        QCOMPARE(peer.requests().size(), 1);
    }

    void connect_retries_once_when_the_connection_drops()
    {
        // Every connection is accepted and dropped at once, so the client gets a socket but never
        // a reply.
        DroppingListener dropping;
        DeviceClient client;
        QSignalSpy errors(&client, &DeviceClient::error_occurred);
        QVERIFY(!client.connect_to(QStringLiteral("127.0.0.1"), dropping.serverPort()));
        // The one retry connect makes, and nothing more.
        QCOMPARE(dropping.accepted, 2);
        QCOMPARE(errors.size(), 1);
        // The single error names the host and the port it tried.
        QCOMPARE(errors.first().first().toString(),
                 QStringLiteral("无法连接到 127.0.0.1:%1").arg(dropping.serverPort()));
        QVERIFY(!client.is_connected());
    }

    // The device reads the request whole and hangs up without a word.
    void connect_retries_once_when_the_request_is_dropped()
    {
        // Dropping the socket after the whole request was read is retried like a dropped
        // connection: two /deviceid requests, one error.
        HostilePeer peer([](HostilePeer &, QTcpSocket *socket, const QByteArray &,
                            const QByteArray &) { HostilePeer::drop(socket); });
        DeviceClient client;
        QSignalSpy errors(&client, &DeviceClient::error_occurred);
        QVERIFY(!client.connect_to(QStringLiteral("127.0.0.1"), peer.serverPort()));
        QCOMPARE(peer.requests("/deviceid"), 2);
        QCOMPARE(errors.size(), 1);
    }

    void a_dropped_request_goes_out_once_data()
    {
        // Each row pairs a call with the first path it requests. The peer answers /deviceid and
        // drops everything else, so for run_script /setLuaPath is dropped and /runLua never goes
        // out.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("target");
        const QString code = QStringLiteral("print(1)");
        QTest::newRow("spawn") << Call([code](DeviceClient &c) { c.spawn_script(code); })
                               << QByteArray("/spawn");
        QTest::newRow("write file")
            << Call([code](DeviceClient &c) { c._upload_script_file(code, QStringLiteral("a")); })
            << QByteArray("/write_file");
        QTest::newRow("stop") << Call([](DeviceClient &c) { c.stop_script(); })
                              << QByteArray("/stopLua");
        QTest::newRow("run: the path") << Call([](DeviceClient &c) { c.run_script("/a.lua"); })
                                       << QByteArray("/setLuaPath");
        QTest::newRow("encrypt") << Call([code](DeviceClient &c) { c.encrypt_script(code); })
                                 << QByteArray("/encript");
        QTest::newRow("screenshot") << Call([](DeviceClient &c) { c.get_screenshot(); })
                                    << QByteArray("/snapshot");
    }
    void a_dropped_request_goes_out_once()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, target);
        HostilePeer peer([](HostilePeer &, QTcpSocket *socket, const QByteArray &,
                            const QByteArray &path) {
            if (path == "/deviceid")
                HostilePeer::answer(socket, 200, "SIM");
            else
                HostilePeer::drop(socket);
        });
        DeviceClient client;
        QVERIFY(client.connect_to(QStringLiteral("127.0.0.1"), peer.serverPort()));
        call(client);
        QCOMPARE(peer.requests(target), 1);
        // Two in total: one /deviceid from connect and one attempt at the target. Once connected,
        // a dropped call is not retried.
        QCOMPARE(peer.total_requests(), 2);
    }

    void endless_headers_end_the_call_and_leave_nothing_behind()
    {
        // Every path but /deviceid gets headers that never end. The call must fail with the
        // header-cap message, and the hostile connection must be closed.
        HostilePeer hostile([](HostilePeer &, QTcpSocket *socket, const QByteArray &,
                               const QByteArray &path) {
            if (path == "/deviceid")
                HostilePeer::answer(socket, 200, "SIM");
            else
                HostilePeer::endless_headers(socket);
        });
        DeviceClient client;
        QVERIFY(client.connect_to(QStringLiteral("127.0.0.1"), hostile.serverPort()));
        const DeviceResponse spawned = client.spawn_script(QStringLiteral("x"));
        QVERIFY(!spawned.success);
        // Ended by the head's cap, not by the call's time running out.
        QVERIFY2(spawned.error.contains(QStringLiteral("回复头")), qPrintable(spawned.error));
        // Its connection is closed for good ...
        QTRY_COMPARE(hostile.open_connections(), 0);
        // ... and the next call, to a good device, is not hurt by it.
        HttpTestPeer good;
        good.set_reply("GET", "/deviceid", {200, "GOOD"});
        QVERIFY(client.connect_to(QStringLiteral("127.0.0.1"), good.port()));
        QCOMPARE(client.device()->device_id, QStringLiteral("GOOD"));
    }

    // Nothing asks for a compressed reply: one that comes anyway (a bomb here) is a failure,
    // never a status 200 with a body.
    void compressed_replies_fail()
    {
        // 64 MiB of zeros, gzip-compressed into a small body and sent with a Content-Encoding:
        // gzip header for every path but /deviceid.
        const QByteArray bomb = gzip_of_zeros(64 * 1024 * 1024);
        HostilePeer peer([&bomb](HostilePeer &, QTcpSocket *socket, const QByteArray &,
                                 const QByteArray &path) {
            if (path == "/deviceid")
                HostilePeer::answer(socket, 200, "SIM");
            else
                HostilePeer::answer(socket, 200, bomb, "Content-Encoding: gzip\r\n");
        });
        DeviceClient client;
        QVERIFY(client.connect_to(QStringLiteral("127.0.0.1"), peer.serverPort()));
        const DeviceResponse spawned = client.spawn_script(QStringLiteral("x"));
        QVERIFY(!spawned.success);
        QVERIFY2(spawned.error.contains(QStringLiteral("gzip")), qPrintable(spawned.error));
        // A failed screenshot converts to false. script_running_state gives an empty optional, not
        // false, when the state could not be read.
        QVERIFY(!client.get_screenshot());
        QCOMPARE(client.script_running_state(), std::optional<bool>());
    }

    void connect_where_nothing_listens()
    {
        QTcpServer probe;
        // The probe takes a free port and closes it again, so connect is aimed at a port where
        // nothing should be listening.
        QVERIFY(probe.listen(QHostAddress(QHostAddress::LocalHost), 0));
        const quint16 port = probe.serverPort();
        probe.close();
        DeviceClient client;
        QSignalSpy errors(&client, &DeviceClient::error_occurred);
        QVERIFY(!client.connect_to(QStringLiteral("127.0.0.1"), port));
        // A refused connection yields one error beginning with the can't-connect text.
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().first().toString().startsWith(QStringLiteral("无法连接到 ")));
    }

    void answers_that_are_not_a_reply_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error");
        // An answer, though not HTTP: no retry.
        QTest::newRow("garbage") << QByteArray("\x01\x02 this is not HTTP\r\n\r\n")
                                 << QStringLiteral("连接失败: ");
        QTest::newRow("cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nab")
                                   << QStringLiteral("连接失败: ");
    }
    void answers_that_are_not_a_reply()
    {
        QFETCH(QByteArray, answer);
        RawPeer peer(answer);
        DeviceClient client;
        QSignalSpy errors(&client, &DeviceClient::error_occurred);
        QVERIFY(!client.connect_to(QStringLiteral("127.0.0.1"), peer.serverPort()));
        QCOMPARE(errors.size(), 1);
        QFETCH(QString, error);
        QVERIFY2(errors.first().first().toString().startsWith(error),
                 qPrintable(errors.first().first().toString()));
        QVERIFY(!client.is_connected());
    }

    void requests_data()
    {
        // Each row gives a call and the method, target, Content-Type and body it must send. An
        // empty Content-Type means the header is not checked. The code holds non-ASCII text, so
        // the body check compares its UTF-8 bytes.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("content_type");
        QTest::addColumn<QByteArray>("body");

        const QString code = QStringLiteral("print('你好')");
        QTest::newRow("spawn") << Call([code](DeviceClient &c) { c.spawn_script(code); })
                               << QByteArray("POST") << QByteArray("/spawn")
                               << QByteArray("application/octet-stream") << code.toUtf8();
        QTest::newRow("encrypt")
            << Call([code](DeviceClient &c) { c.encrypt_script(code); }) << QByteArray("POST")
            << QByteArray("/encript") << QByteArray("application/octet-stream") << code.toUtf8();
        QTest::newRow("check syntax")
            << Call([code](DeviceClient &c) { c.check_syntax(code); }) << QByteArray("POST")
            << QByteArray("/check_syntax") << QByteArray() << code.toUtf8();
        QTest::newRow("is running") << Call([](DeviceClient &c) { c.is_script_running(); })
                                    << QByteArray("GET") << QByteArray("/is_running")
                                    << QByteArray() << QByteArray();
        QTest::newRow("stop") << Call([](DeviceClient &c) { c.stop_script(); })
                              << QByteArray("GET") << QByteArray("/stopLua") << QByteArray()
                              << QByteArray();
        QTest::newRow("recycle") << Call([](DeviceClient &c) { c.recycle_script(); })
                                 << QByteArray("POST") << QByteArray("/recycle") << QByteArray()
                                 << QByteArray();
        QTest::newRow("device info") << Call([](DeviceClient &c) { c.get_device_info(); })
                                     << QByteArray("GET") << QByteArray("/deviceinfo")
                                     << QByteArray() << QByteArray();
        QTest::newRow("screenshot") << Call([](DeviceClient &c) { c.get_screenshot(); })
                                    << QByteArray("GET") << QByteArray("/snapshot")
                                    << QByteArray() << QByteArray();
        QTest::newRow("get with query")
            << Call([](DeviceClient &c) {
                   // The query's percent-encoded bytes must reach the target exactly as given.
                   c._get(QStringLiteral("/x"), QUrlQuery(QStringLiteral("a=1&b=%E4%BD%A0")));
               })
            << QByteArray("GET") << QByteArray("/x?a=1&b=%E4%BD%A0") << QByteArray()
            << QByteArray();
        QTest::newRow("upload content")
            << Call([code](DeviceClient &c) { c._upload_content(code, QStringLiteral("a.lua")); })
            << QByteArray("POST") << QByteArray("/upload")
            << QByteArray("application/octet-stream") << code.toUtf8();
    }
    void requests()
    {
        QFETCH(Call, call);
        // Connecting here also clears the id request, so the one request left is the call's own.
        connect_client();
        call(*m_client);
        const HttpTestPeer::Request request = only_request();
        QTEST(request.method, "method");
        QTEST(request.target, "target");
        QFETCH(QByteArray, content_type);
        if (!content_type.isEmpty())
            QCOMPARE(request.header("Content-Type"), content_type);
        QTEST(request.body, "body");
    }

    void upload_content_headers()
    {
        connect_client();
        m_peer->set_reply("POST", "/upload", {200, " ok \n"});
        const DeviceResponse done = m_client->_upload_content(QStringLiteral("x"),
                                                              QStringLiteral("名字.lua"));
        QVERIFY(done.success);
        const HttpTestPeer::Request request = only_request();
        QCOMPARE(request.header("filename"), QStringLiteral("名字.lua").toUtf8());
        QCOMPARE(request.header("path"), QByteArray("/"));
        QCOMPARE(request.header("root"), QByteArray("lua"));

        m_peer->set_reply("POST", "/upload", {200, R"({"code":0,"x":1})"});
        QVERIFY(m_client->_upload_content(QStringLiteral("x"), QStringLiteral("a")).success);
        m_peer->set_reply("POST", "/upload", {200, "busy"});
        const DeviceResponse refused =
            m_client->_upload_content(QStringLiteral("x"), QStringLiteral("a"));
        QVERIFY(!refused.success);
        QCOMPARE(refused.error, QStringLiteral("busy"));
        // A name that would end the header line is never sent.
        m_peer->clear();
        QVERIFY(!m_client->_upload_content(QStringLiteral("x"), QStringLiteral("a\r\nX: y"))
                     .success);
        QVERIFY(m_peer->requests().isEmpty());
    }

    void write_file_sends_base64_under_scripts()
    {
        connect_client();
        m_peer->set_reply("POST", "/write_file", {200, R"({"code":0})"});
        const QString code = QStringLiteral("local s = \"ü\"\n");
        QVERIFY(m_client->_upload_script_file(code, QStringLiteral("main.lua")).success);
        const HttpTestPeer::Request request = only_request();
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject body = json_of(request.body);
        QCOMPARE(body.value(QStringLiteral("filename")).toString(),
                 QStringLiteral("lua/scripts/main.lua"));
        QCOMPARE(QByteArray::fromBase64(body.value(QStringLiteral("data")).toString().toLatin1()),
                 code.toUtf8());
    }

    void coded_replies_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("error");
        QTest::newRow("spawn: not json counts") << QByteArray("/spawn") << 200
                                                << QByteArray("started") << true << "";
        QTest::newRow("spawn: code 0") << QByteArray("/spawn") << 200
                                       << QByteArray(R"({"code":0})") << true << "";
        QTest::newRow("spawn: code 1 without message")
            << QByteArray("/spawn") << 200 << QByteArray(R"({"code":1})") << false
            << "Unknown error";
        QTest::newRow("spawn: missing code")
            << QByteArray("/spawn") << 200 << QByteArray(R"({"ok":true})") << false
            << "Unknown error";
        QTest::newRow("spawn: message") << QByteArray("/spawn") << 200
                                        << QByteArray(R"({"code":3,"message":"坏了"})") << false
                                        << "坏了";
        QTest::newRow("spawn: json array") << QByteArray("/spawn") << 200 << QByteArray("[0]")
                                           << false << "Unknown error";
        QTest::newRow("spawn: status") << QByteArray("/spawn") << 500 << QByteArray("oops")
                                       << false << "HTTP 500";
        QTest::newRow("write: code 1") << QByteArray("/write_file") << 200
                                       << QByteArray(R"({"code":1})") << false << "Upload failed";
        QTest::newRow("write: status") << QByteArray("/write_file") << 403 << QByteArray()
                                       << false << "HTTP 403";
    }
    void coded_replies()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        connect_client();
        m_peer->set_reply("POST", target, {status, reply});
        // The row's target decides which call is made; both post to the target the reply was set
        // on.
        const DeviceResponse response =
            target == "/spawn"
                ? m_client->spawn_script(QStringLiteral("x"))
                : m_client->_upload_script_file(QStringLiteral("x"), QStringLiteral("a.lua"));
        QTEST(response.success, "success");
        QTEST(response.error, "error");
    }

    void is_running_reads_the_flag_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("running");
        QTest::newRow("running") << 200 << QByteArray(R"({"data":{"running":true}})") << true;
        QTest::newRow("idle") << 200 << QByteArray(R"({"data":{"running":false}})") << false;
        QTest::newRow("no flag") << 200 << QByteArray(R"({"data":{}})") << false;
        QTest::newRow("flag not boolean") << 200 << QByteArray(R"({"data":{"running":1}})")
                                          << false;
        QTest::newRow("not json") << 200 << QByteArray("yes") << false;
        QTest::newRow("status") << 500 << QByteArray(R"({"data":{"running":true}})") << false;
    }
    void is_running_reads_the_flag()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        connect_client();
        m_peer->set_reply("GET", "/is_running", {status, reply});
        QTEST(m_client->is_script_running(), "running");
    }

    void check_syntax_answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<QString>("message");
        QTest::newRow("code 0") << 200 << QByteArray(R"({"code":0})") << true << "";
        QTest::newRow("not json") << 200 << QByteArray("fine") << true << "";
        QTest::newRow("detail first")
            << 200 << QByteArray(R"({"code":1,"detail":"line 3","message":"bad"})") << false
            << "line 3";
        QTest::newRow("message") << 200 << QByteArray(R"({"code":1,"message":"bad"})") << false
                                 << "bad";
        QTest::newRow("neither") << 200 << QByteArray(R"({"code":1})") << false << "未知错误";
        QTest::newRow("status") << 502 << QByteArray() << false << "请求失败";
    }
    void check_syntax_answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        connect_client();
        m_peer->set_reply("POST", "/check_syntax", {status, reply});
        // check_syntax returns a pass flag and a message, unpacked here.
        const auto [passed, message] = m_client->check_syntax(QStringLiteral("x"));
        QTEST(passed, "passed");
        QTEST(message, "message");
    }

    void generic_calls()
    {
        connect_client();
        m_peer->set_reply("GET", "/deviceinfo", {200, R"({"model":"sim","w":1080})"});
        const DeviceResponse info = m_client->get_device_info();
        QVERIFY(info.success);
        QCOMPARE(info.data.toMap().value(QStringLiteral("w")).toInt(), 1080);
        m_peer->set_reply("GET", "/stopLua", {200, "stopped"});
        QCOMPARE(m_client->stop_script().data.toString(), QStringLiteral("stopped"));
        m_peer->set_reply("POST", "/recycle", {404, ""});
        QCOMPARE(m_client->recycle_script().error, QStringLiteral("HTTP 404"));
    }

    void run_script_sets_the_path_then_runs()
    {
        connect_client();
        m_peer->set_reply("POST", "/setLuaPath", {200, R"({"code":0})"});
        m_peer->set_reply("GET", "/runLua", {200, "running"});
        const DeviceResponse ran = m_client->run_script(QStringLiteral("/a/b.lua"));
        QVERIFY(ran.success);
        QCOMPARE(ran.data.toString(), QStringLiteral("running"));
        const auto requests = m_peer->requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(json_of(requests[0].body).value(QStringLiteral("path")).toString(),
                 QStringLiteral("/a/b.lua"));
        QCOMPARE(requests[0].header("Content-Type"), QByteArray("application/json"));

        m_peer->clear();
        m_peer->set_reply("POST", "/setLuaPath", {500, ""});
        QCOMPARE(m_client->run_script(QStringLiteral("/a")).error, QStringLiteral("HTTP 500"));
        QCOMPARE(m_peer->requests().size(), 1);
    }

    void upload_file_sends_a_form()
    {
        connect_client();
        QTemporaryDir dir;
        // The quotes in the file name must reach the form percent-encoded as %22.
        const QString path = dir.filePath(QStringLiteral("pic \"1\".png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The content holds CR LF and a dash line, which must come through unchanged inside the
        // multipart body.
        file.write("PNGDATA\r\n--not-a-boundary");
        file.close();
        m_peer->set_reply("POST", "/upload", {200, R"({"code":0,"path":"/x"})"});
        const DeviceResponse sent = m_client->upload_file(path, QStringLiteral("/sdcard/p.png"));
        QVERIFY(sent.success);
        QCOMPARE(sent.data.toMap().value(QStringLiteral("path")).toString(), QStringLiteral("/x"));
        const HttpTestPeer::Request request = only_request();
        QVERIFY(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
        QVERIFY(request.body.contains(
            R"(Content-Disposition: form-data; name="file"; filename="pic %221%22.png")"));
        QVERIFY(request.body.contains("PNGDATA\r\n--not-a-boundary"));
        QVERIFY(request.body.contains("Content-Disposition: form-data; name=\"path\"\r\n\r\n"
                                      "/sdcard/p.png\r\n"));

        m_peer->set_reply("POST", "/upload", {200, "fine"});
        // The reply "fine" is not a success here, and a file that does not exist fails as well.
        QVERIFY(!m_client->upload_file(path, QStringLiteral("/p")).success);
        QVERIFY(!m_client->upload_file(dir.filePath(QStringLiteral("missing")),
                                       QStringLiteral("/p"))
                     .success);
    }

    void run_script_content_data()
    {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("injection");
        QTest::addColumn<QString>("uploaded_as");
        QTest::newRow("untitled") << QString() << QString() << "QRVColorPicker-Temp.lua";
        QTest::newRow("named with header") << "main.lua" << "pcall(function() end)"
                                           << "main.lua";
        QTest::newRow("quote and backslash") << "a\"b\\c.lua" << QString() << "a\"b\\c.lua";
        QTest::newRow("line break") << "a\nb.lua" << QString() << "a\nb.lua";
    }
    void run_script_content()
    {
        QFETCH(QString, filename);
        QFETCH(QString, injection);
        QFETCH(QString, uploaded_as);
        connect_client();
        // The three replies follow the call's order: not running, uploaded, spawned. The test then
        // reads requests[1] and requests[2].
        m_peer->set_reply("GET", "/is_running", {200, R"({"data":{"running":false}})"});
        m_peer->set_reply("POST", "/write_file", {200, R"({"code":0})"});
        m_peer->set_reply("POST", "/spawn", {200, R"({"code":0})"});
        const QString code = QStringLiteral("print(1)\nprint(2)\n");
        QVERIFY(m_client->run_script_content(code, filename, injection).success);

        const auto requests = m_peer->requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[1].target, QByteArray("/write_file"));
        const QJsonObject upload = json_of(requests[1].body);
        QCOMPARE(upload.value(QStringLiteral("filename")).toString(),
                 QStringLiteral("lua/scripts/") + uploaded_as);
        // The file is the editor text unchanged: the header never enters it.
        QCOMPARE(QByteArray::fromBase64(upload.value(QStringLiteral("data")).toString().toLatin1()),
                 code.toUtf8());
        const QString chunk = QString::fromUtf8(requests[2].body);
        const QString command = DeviceClient::start_command(uploaded_as);
        // The spawned chunk is the start command alone, or the injection, a 1 ms sleep and then
        // the command. It must compile as Lua whatever the file name.
        QCOMPARE(chunk, injection.isEmpty() ? command
                                            : injection + QStringLiteral(" sys.msleep(1) ") +
                                                  command);
        QVERIFY(chunk.startsWith(injection));
        QVERIFY2(lua_compile_error(chunk).isEmpty(), qPrintable(lua_compile_error(chunk)));
    }

    void start_command_names_the_file_in_one_statement()
    {
        QCOMPARE(DeviceClient::start_command(QStringLiteral("a.lua")),
                 QStringLiteral("VYK_HOME_PATH = VYK_HOME_PATH or \"/var/mobile/Media/7lumens\" "
                                "dofile(VYK_HOME_PATH..\"/lua/scripts/a.lua\")"));
        // Run for real: the path dofile gets is exactly the name given.
        const QString name = QStringLiteral("x\"y\\z\n.lua");
        lua_State *state = luaL_newstate();
        luaL_openlibs(state);
        // Replaces dofile so the chunk records its argument instead of opening a file.
        const QByteArray spy = "seen = nil dofile = function(p) seen = p end ";
        const QByteArray chunk = spy + DeviceClient::start_command(name).toUtf8();
        // luaL_dostring returns 0 only when the chunk both loads and runs without error.
        QCOMPARE(luaL_dostring(state, chunk.constData()), 0);
        lua_getglobal(state, "seen");
        QCOMPARE(QString::fromUtf8(lua_tostring(state, -1)),
                 QStringLiteral("/var/mobile/Media/7lumens/lua/scripts/") + name);
        lua_close(state);
    }

    void busy_device_gets_nothing_uploaded()
    {
        connect_client();
        m_peer->set_reply("GET", "/is_running", {200, R"({"data":{"running":true}})"});
        const DeviceResponse refused = m_client->run_script_content(QStringLiteral("x"));
        QVERIFY(!refused.success);
        QCOMPARE(refused.error, QStringLiteral("设备上有脚本正在运行，请先停止"));
        QCOMPARE(m_peer->requests().size(), 1);
    }

    void calls_without_a_device()
    {
        DeviceClient client;
        QCOMPARE(client.spawn_script(QStringLiteral("x")).error, QStringLiteral("未连接到设备"));
        QCOMPARE(client.run_script_content(QStringLiteral("x")).error,
                 QStringLiteral("未连接到设备"));
        QCOMPARE(client.stop_script().error, QStringLiteral("未连接到设备"));
        QVERIFY(!client.encrypt_script(QStringLiteral("x")));
        QVERIFY(!client.is_script_running());
        QVERIFY(!client.get_screenshot());
        QSignalSpy errors(&client, &DeviceClient::error_occurred);
        client.get_screenshot_async();
        // The spy is read without waiting, so the async call reports the missing device at once,
        // through error_occurred.
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), QStringLiteral("未连接到设备"));
    }

    void screenshot_arrives_in_the_clients_thread()
    {
        connect_client();
        // An 8-byte PNG signature followed by 300000 filler bytes. It must arrive whole through
        // screenshot_received.
        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300000, 'p');
        m_peer->set_reply("GET", "/snapshot", {200, png});
        QSignalSpy received(m_client.get(), &DeviceClient::screenshot_received);
        m_client->get_screenshot_async();
        QVERIFY(received.wait(5000));
        QCOMPARE(received.first().first().toByteArray(), png);

        m_peer->set_reply("GET", "/snapshot", {503, "busy"});
        QSignalSpy errors(m_client.get(), &DeviceClient::error_occurred);
        // A 503 logs a warning that includes the status, while the emitted error carries only the
        // prefix.
        QTest::ignoreMessage(QtWarningMsg, "获取截图失败: HTTP 503");
        m_client->get_screenshot_async();
        QVERIFY(errors.wait(5000));
        QCOMPARE(errors.first().first().toString(), QStringLiteral("获取截图失败"));
    }

    void encrypt_returns_the_bytes()
    {
        connect_client();
        // The 8-byte length keeps the leading NUL bytes, which must come back unchanged.
        m_peer->set_reply("POST", "/encript", {200, QByteArray("\x00\x01secret", 8)});
        QCOMPARE(m_client->encrypt_script(QStringLiteral("x")), QByteArray("\x00\x01secret", 8));
        m_peer->set_reply("POST", "/encript", {500, "no"});
        // A 500 status gives an empty result.
        QVERIFY(!m_client->encrypt_script(QStringLiteral("x")));
    }

    void oversize_reply_is_refused_before_it_is_read()
    {
        // Claims 80000000 bytes, about 76 MiB, sends 3 and keeps the connection open. The client
        // must refuse on the header alone, naming its 64 MiB cap, rather than wait for a body that
        // never comes.
        RawPeer liar("HTTP/1.1 200 OK\r\nContent-Length: 80000000\r\n\r\nabc", false);
        DeviceClient client;
        // The id request goes to the peer as well: it claims 80 MB for that too.
        QSignalSpy errors(&client, &DeviceClient::error_occurred);
        QVERIFY(!client.connect_to(QStringLiteral("127.0.0.1"), liar.serverPort()));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().first().toString().contains(QStringLiteral("64 MiB")),
                 qPrintable(errors.first().first().toString()));
    }

    void redirects_are_not_followed()
    {
        HttpTestPeer elsewhere;
        // The 302 points at a second peer; if the client followed it, that peer would log a
        // request.
        RawPeer redirect("HTTP/1.1 302 Found\r\nLocation: " + elsewhere.base_url().toUtf8() +
                         "/deviceid\r\nContent-Length: 0\r\n\r\n");
        DeviceClient client;
        QSignalSpy errors(&client, &DeviceClient::error_occurred);
        // A 302 is the device's answer, not a place to go: no success, no connection failure.
        QVERIFY(!client.connect_to(QStringLiteral("127.0.0.1"), redirect.serverPort()));
        QCOMPARE(errors.size(), 0);
        QVERIFY(elsewhere.requests().isEmpty());
    }
};

// No widgets are needed, so the test runs under a core application.
QTEST_GUILESS_MAIN(TestDeviceClient)
#include "test_device_client.moc"
