// The simulated device's HTTP API, called the way the tool calls it.

#include "common/simulated_device.h"
#include "common/test_support.h"
#include "sim_test_util.h"

#include <QDir>
#include <QFile>
#include <QHttpMultiPart>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The device-side home path; files given by a relative name land below it, and home_file maps it
// to the host folder.
const QString HOME_DIR = QStringLiteral("/var/mobile/Media/7lumens");

QJsonObject json(const QByteArray &body)
{
    // Invalid JSON gives an empty object, so a missing "code" falls back to the caller's default:
    // -1 where 0 is expected and 0 where a non-zero code is expected, so a malformed reply never
    // passes.
    return QJsonDocument::fromJson(body).object();
}

QByteArray write_file_body(const QString &filename, const QByteArray &data)
{
    // The /write_file body holds the filename as given and the content as Base64, so any bytes
    // survive the JSON.
    return QJsonDocument(
               QJsonObject{{QStringLiteral("filename"), filename},
                           {QStringLiteral("data"), QString::fromLatin1(data.toBase64())}})
        .toJson();
}

QByteArray read_file(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array, which fails any comparison with expected content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSimulatorHttp : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimulatedDevice> m_device;
    std::unique_ptr<QTemporaryDir> m_outside;

    SimulatedDevice &device() { return *m_device; }
    // Maps a device path to the host file below the simulator's home, e.g. "/data/local/tmp/x" to
    // home() + "/data/local/tmp/x".
    QString home_file(const QString &device_path) const { return m_device->home() + device_path; }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        // The name, version and device id are set here so identity() can check them; the read
        // timeout is 400 ms.
        m_device = std::make_unique<SimulatedDevice>(QStringList{
            QStringLiteral("--name"), QStringLiteral("Pixel Sim"), QStringLiteral("--version"),
            QStringLiteral("9.9"), QStringLiteral("--device-id"), QStringLiteral("ID-42"),
            QStringLiteral("--read-timeout-ms"), QStringLiteral("400")});
        QVERIFY2(m_device->is_ready(), qPrintable(m_device->error()));
        // A folder outside the device home, used as the target of the symlink in
        // paths_never_leave_the_home_folder.
        m_outside = std::make_unique<QTemporaryDir>();
    }

    void init()
    {
        QVERIFY(device().reset());
        // A script left running by the previous test is stopped, and wait_until_idle makes sure it
        // has ended before this test starts.
        if (device().state().value(QStringLiteral("running")).toBool())
            device().get(QStringLiteral("/stopLua"));
        QVERIFY(device().wait_until_idle());
    }

    void identity()
    {
        const auto id = device().get(QStringLiteral("/deviceid"));
        QCOMPARE(id.status, 200);
        QCOMPARE(id.body, QByteArray("ID-42"));
        const QJsonObject info = json(device().get(QStringLiteral("/deviceinfo")).body);
        QCOMPARE(info.value(QStringLiteral("code")).toInt(-1), 0);
        const QJsonObject data = info.value(QStringLiteral("data")).toObject();
        QCOMPARE(data.value(QStringLiteral("name")).toString(), QStringLiteral("Pixel Sim"));
        QCOMPARE(data.value(QStringLiteral("version")).toString(), QStringLiteral("9.9"));
        QCOMPARE(data.value(QStringLiteral("deviceid")).toString(), QStringLiteral("ID-42"));
    }

    void drawn_snapshot_is_a_stable_png()
    {
        const auto first = device().get(QStringLiteral("/snapshot"));
        QCOMPARE(first.status, 200);
        const QImage image = QImage::fromData(first.body, "PNG");
        // The drawn image is 1080 x 2340, and a second snapshot must be byte for byte the same as
        // the first.
        QCOMPARE(image.size(), QSize(1080, 2340));
        QCOMPARE(device().get(QStringLiteral("/snapshot")).body, first.body);
    }

    void snapshot_folder_serves_its_images_in_turn()
    {
        QTemporaryDir folder;
        QImage red(4, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        QImage blue(6, 2, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        QVERIFY(red.save(folder.filePath(QStringLiteral("a.png"))));
        QVERIFY(blue.save(folder.filePath(QStringLiteral("b.png"))));
        // The folder holds a.png and b.png; the expected sizes 4x4, 6x2, 4x4 show one image per
        // request, starting over after the last.
        SimulatedDevice sim({QStringLiteral("--screenshot"), folder.path()});
        QVERIFY2(sim.is_ready(), qPrintable(sim.error()));
        QList<QSize> sizes;
        for (int i = 0; i < 3; ++i)
            sizes.append(QImage::fromData(sim.get(QStringLiteral("/snapshot")).body).size());
        QCOMPARE(sizes, (QList<QSize>{QSize(4, 4), QSize(6, 2), QSize(4, 4)}));
    }

    void write_file_lands_below_the_home_folder()
    {
        // UTF-8 text plus the bytes 0x01 and 0xff, so the content must be stored byte for byte and
        // not as text.
        const QByteArray code = "print(\"你好\")\n-- \x01\xff";
        const auto reply = device().post(QStringLiteral("/write_file"),
                                         write_file_body(QStringLiteral("lua/scripts/t.lua"), code),
                                         "application/json");
        QCOMPARE(reply.status, 200);
        QCOMPARE(json(reply.body).value(QStringLiteral("code")).toInt(-1), 0);
        // A filename without a leading slash is taken relative to HOME_DIR.
        QCOMPARE(read_file(home_file(HOME_DIR + QStringLiteral("/lua/scripts/t.lua"))), code);
    }

    void malformed_bodies_are_refused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("write_file not JSON") << "/write_file" << QByteArray("{nope");
        QTest::newRow("write_file no data") << "/write_file" << QByteArray(R"({"filename":"a"})");
        QTest::newRow("write_file bad Base64")
            << "/write_file" << QByteArray(R"({"filename":"a","data":"***"})");
        QTest::newRow("setLuaPath no path") << "/setLuaPath" << QByteArray("{}");
        QTest::newRow("upload not multipart, no name") << "/upload" << QByteArray("x");
    }

    void malformed_bodies_are_refused()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        const auto reply = device().post(path, body, "application/json");
        QCOMPARE(reply.status, 400);
        // The default of 0 makes a reply without "code" fail.
        QVERIFY(json(reply.body).value(QStringLiteral("code")).toInt(0) != 0);
    }

    void paths_never_leave_the_home_folder_data()
    {
        QTest::addColumn<QString>("path");
        // The rows climb out with "..", starting from a relative path, from the root or from a
        // folder, and go through a symlink that points outside the home, either below it or at the
        // link itself.
        QTest::newRow("relative climb") << "../../../../../../escaped.txt";
        QTest::newRow("absolute climb") << "/../escaped.txt";
        QTest::newRow("climb after a folder") << "/data/../../escaped.txt";
        QTest::newRow("symlink out") << "/data/out/escaped.txt";
        QTest::newRow("symlink itself") << "/data/out";
    }

    void paths_never_leave_the_home_folder()
    {
        QFETCH(QString, path);
        // The link is made again for each row; when it already exists QFile::link fails and the
        // old link stays.
        QFile::link(m_outside->path(), device().home() + QStringLiteral("/data/out"));
        // The folder that contains the home, where an escape by one ".." too many would land.
        const QString parent = QFileInfo(device().home()).absolutePath();

        const auto write = device().post(QStringLiteral("/write_file"), write_file_body(path, "x"),
                                         "application/json");
        // Each of the three ways of naming a path must answer code 1 for the same path.
        QCOMPARE(json(write.body).value(QStringLiteral("code")).toInt(0), 1);

        // The upload names its file "escaped.txt" and carries the row's path in a separate "path"
        // field.
        QHttpMultiPart multipart(QHttpMultiPart::FormDataType);
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file\"; filename=\"escaped.txt\""));
        file.setBody("x");
        QHttpPart field;
        field.setHeader(QNetworkRequest::ContentDispositionHeader,
                        QStringLiteral("form-data; name=\"path\""));
        field.setBody(path.toUtf8());
        multipart.append(file);
        multipart.append(field);
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.post(
            QNetworkRequest(QUrl(device().base_url() + QStringLiteral("/upload"))), &multipart);
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(json(reply->readAll()).value(QStringLiteral("code")).toInt(0), 1);
        delete reply;

        const auto lua_path =
            device().post(QStringLiteral("/setLuaPath"),
                          QJsonDocument(QJsonObject{{QStringLiteral("path"), path}}).toJson(),
                          "application/json");
        QCOMPARE(json(lua_path.body).value(QStringLiteral("code")).toInt(0), 1);

        // Whichever request got through, nothing may appear next to the home folder or in the
        // outside folder.
        QVERIFY(!QFile::exists(parent + QStringLiteral("/escaped.txt")));
        QVERIFY(QDir(m_outside->path()).isEmpty());
    }

    void spawn_runs_one_script_at_a_time_and_stops_it_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::newRow("busy loop") << QByteArray("while true do end");
        QTest::newRow("sleeping") << QByteArray("sys.msleep(600000)");
        QTest::newRow("catching errors") << QByteArray("while true do pcall(sys.msleep, 10) end");
    }

    void spawn_runs_one_script_at_a_time_and_stops_it()
    {
        QFETCH(QByteArray, code);
        auto spawn = device().post(QStringLiteral("/spawn"), code);
        QCOMPARE(json(spawn.body).value(QStringLiteral("code")).toInt(-1), 0);
        auto running = json(device().get(QStringLiteral("/is_running")).body);
        QVERIFY(running.value(QStringLiteral("data"))
                    .toObject()
                    .value(QStringLiteral("running"))
                    .toBool());

        const auto busy = json(device().post(QStringLiteral("/spawn"), "x = 1").body);
        // While a script runs, a second spawn is refused with a non-zero code and a message.
        QVERIFY(busy.value(QStringLiteral("code")).toInt(0) != 0);
        QVERIFY(!busy.value(QStringLiteral("message")).toString().isEmpty());

        const auto stop = device().get(QStringLiteral("/stopLua"));
        QCOMPARE(json(stop.body).value(QStringLiteral("message")).toString(),
                 QStringLiteral("stopped"));
        running = json(device().get(QStringLiteral("/is_running")).body);
        // toBool(true) makes a reply without "running" fail.
        QCOMPARE(running.value(QStringLiteral("data"))
                     .toObject()
                     .value(QStringLiteral("running"))
                     .toBool(true),
                 false);
    }

    void spawn_reports_a_chunk_that_does_not_compile()
    {
        const auto reply = json(device().post(QStringLiteral("/spawn"), "x = = 1").body);
        QVERIFY(reply.value(QStringLiteral("code")).toInt(0) != 0);
        // The compiler's message names the offending token '=' and is kept as last_error.
        QVERIFY(reply.value(QStringLiteral("message")).toString().contains(QLatin1String("'='")));
        QCOMPARE(device().state().value(QStringLiteral("last_error")).toString(),
                 reply.value(QStringLiteral("message")).toString());
        QVERIFY(!device().state().value(QStringLiteral("running")).toBool(true));
    }

    void the_tools_run_of_editor_text()
    {
        // Upload under lua/scripts/, then spawn the start command that loads it by name.
        const QString name = QStringLiteral("my \"odd\" name.lua");
        const auto upload =
            device().post(QStringLiteral("/write_file"),
                          write_file_body(QStringLiteral("lua/scripts/") + name,
                                          "local f = io.open('/data/local/tmp/editor.txt', 'w') "
                                          "f:write('ran') f:close()"),
                          "application/json");
        QCOMPARE(json(upload.body).value(QStringLiteral("code")).toInt(-1), 0);
        // The start chunk sets VYK_HOME_PATH only when it is unset and loads the script by its
        // full path, with each quote in the name written as \" inside the Lua string.
        const QByteArray start = "VYK_HOME_PATH = VYK_HOME_PATH or \"/var/mobile/Media/7lumens\" "
                                 "dofile(VYK_HOME_PATH..\"/lua/scripts/my \\\"odd\\\" name.lua\")";
        QCOMPARE(json(device().post(QStringLiteral("/spawn"), start).body)
                     .value(QStringLiteral("code"))
                     .toInt(-1),
                 0);
        QVERIFY(device().wait_until_idle());
        QCOMPARE(device().state().value(QStringLiteral("last_error")).toString(), QString());
        // The script opened /data/local/tmp/editor.txt, and the file appears below the simulator's
        // home.
        QCOMPARE(read_file(home_file(QStringLiteral("/data/local/tmp/editor.txt"))),
                 QByteArray("ran"));
    }

    void set_lua_path_then_run_lua_starts_that_file()
    {
        // Without a path (recycle forgets it) there is nothing to run.
        device().post(QStringLiteral("/recycle"), {});
        QCOMPARE(json(device().get(QStringLiteral("/runLua")).body)
                     .value(QStringLiteral("code"))
                     .toInt(0),
                 1);
        // The script writes down the value of VYK_HOME_PATH that it sees when started by /runLua.
        device().post(QStringLiteral("/write_file"),
                      write_file_body(QStringLiteral("lua/scripts/run.lua"),
                                      "local f = io.open('/data/local/tmp/ran.txt', 'w') "
                                      "f:write(VYK_HOME_PATH) f:close()"),
                      "application/json");
        const auto set = device().post(
            QStringLiteral("/setLuaPath"),
            QJsonDocument(QJsonObject{{QStringLiteral("path"),
                                       HOME_DIR + QStringLiteral("/lua/scripts/run.lua")}})
                .toJson(),
            "application/json");
        QCOMPARE(json(set.body).value(QStringLiteral("code")).toInt(-1), 0);
        const auto run = device().get(QStringLiteral("/runLua"));
        QCOMPARE(json(run.body).value(QStringLiteral("code")).toInt(-1), 0);
        QVERIFY(device().wait_until_idle());
        // The written value equals HOME_DIR, which shows that /runLua sets VYK_HOME_PATH to the
        // home path.
        QCOMPARE(read_file(home_file(QStringLiteral("/data/local/tmp/ran.txt"))),
                 HOME_DIR.toUtf8());
        QCOMPARE(device().state().value(QStringLiteral("last_error")).toString(), QString());
    }

    void upload_multipart_stores_at_the_path_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("stored");
        QTest::newRow("file path") << "/data/local/tmp/up.bin"
                                   << "/data/local/tmp/up.bin";
        QTest::newRow("folder") << "/data/local/tmp/"
                                << "/data/local/tmp/shot.png";
        QTest::newRow("relative") << "res/up.bin" << HOME_DIR + "/res/up.bin";
    }

    void upload_multipart_stores_at_the_path()
    {
        QFETCH(QString, path);
        QFETCH(QString, stored);
        // The length of 19 is given so the embedded zero byte and the bytes after it are kept.
        const QByteArray content("\x89PNG\r\n\x1a\n\x00\x01\x02 binary", 19);
        auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file\"; filename=\"shot.png\""));
        file.setBody(content);
        QHttpPart field;
        field.setHeader(QNetworkRequest::ContentDispositionHeader,
                        QStringLiteral("form-data; name=\"path\""));
        field.setBody(path.toUtf8());
        multipart->append(file);
        multipart->append(field);
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.post(
            QNetworkRequest(QUrl(device().base_url() + QStringLiteral("/upload"))), multipart);
        // The reply takes ownership, so deleting the reply below also deletes the multipart.
        multipart->setParent(reply);
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(json(reply->readAll()).value(QStringLiteral("code")).toInt(-1), 0);
        delete reply;
        QCOMPARE(read_file(home_file(stored)), content);
    }

    void upload_with_headers_stores_below_root()
    {
        // Here the file name, folder and root come from request headers instead of multipart
        // fields, and root "lua" puts the file under HOME_DIR/lua.
        const auto reply =
            device().post(QStringLiteral("/upload"), "print(1)", "application/octet-stream",
                          {{"filename", "hdr.lua"}, {"path", "/"}, {"root", "lua"}});
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.body.contains("\"code\":0"));
        QCOMPARE(read_file(home_file(HOME_DIR + QStringLiteral("/lua/hdr.lua"))),
                 QByteArray("print(1)"));

        // A filename of ".." is refused with 400.
        const auto bad = device().post(QStringLiteral("/upload"), "x", "application/octet-stream",
                                       {{"filename", ".."}, {"path", "/"}, {"root", "lua"}});
        QCOMPARE(bad.status, 400);
    }

    void encript_is_a_documented_reversible_scramble()
    {
        const QByteArray plain = "print('secret') -- 中文";
        const auto reply = device().post(QStringLiteral("/encript"), plain);
        QCOMPARE(reply.status, 200);
        const QByteArray marker = "QRVSIM-NOT-ENCRYPTED\n";
        QVERIFY(reply.body.startsWith(marker));
        // The part after the marker decodes to something other than the plain text, yet
        // unscramble() gets the plain text back.
        QVERIFY(QByteArray::fromBase64(reply.body.mid(marker.size())) != plain);
        QCOMPARE(SimulatedDevice::unscramble(reply.body), plain);
    }

    void check_syntax_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("detail");
        QTest::newRow("valid") << QByteArray("local x = 1\nreturn x") << 0 << QString();
        QTest::newRow("error on line 2") << QByteArray("local x = 1\nx = = 2") << 3 << ":2:";
        QTest::newRow("unfinished") << QByteArray("if x then") << 3 << "'end' expected";
    }

    void check_syntax()
    {
        QFETCH(QByteArray, code);
        QFETCH(int, result);
        QFETCH(QString, detail);
        const auto reply = json(device().post(QStringLiteral("/check_syntax"), code).body);
        QCOMPARE(reply.value(QStringLiteral("code")).toInt(-1), result);
        QVERIFY(reply.value(QStringLiteral("detail")).toString().contains(detail));
    }

    void recycle_stops_the_script()
    {
        device().post(QStringLiteral("/spawn"), "sys.msleep(600000)");
        // Recycle ends the long sleep, so the device goes idle without waiting it out.
        QCOMPARE(device().post(QStringLiteral("/recycle"), {}).status, 200);
        QVERIFY(device().wait_until_idle());
    }

    void unknown_paths_and_methods_data()
    {
        QTest::addColumn<bool>("post");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown") << false << "/nothing" << 404;
        // Routing ignores the query string, so "/deviceid?x=1" is served as "/deviceid".
        QTest::newRow("query makes no difference to routing") << false << "/deviceid?x=1" << 200;
        QTest::newRow("GET on a POST endpoint") << false << "/spawn" << 405;
        QTest::newRow("POST on a GET endpoint") << true << "/deviceid" << 405;
        QTest::newRow("unknown control") << false << "/_sim/nothing" << 404;
    }

    void unknown_paths_and_methods()
    {
        QFETCH(bool, post);
        QFETCH(QString, path);
        QFETCH(int, status);
        // POST rows send the body "x".
        const auto reply = post ? device().post(path, "x") : device().get(path);
        QCOMPARE(reply.status, status);
    }

    void oversize_and_bad_requests_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("status_line");
        QTest::newRow("huge Content-Length")
            << QByteArray("POST /spawn HTTP/1.1\r\nContent-Length: 67108865\r\n\r\n")
            << QByteArray("HTTP/1.1 413");
        // A head of over 40000 bytes, all in one header line.
        QTest::newRow("huge head")
            << QByteArray("GET /deviceid HTTP/1.1\r\nX: " + QByteArray(40000, 'a') + "\r\n\r\n")
            << QByteArray("HTTP/1.1 431");
        QTest::newRow("chunked body")
            << QByteArray("POST /spawn HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
            << QByteArray("HTTP/1.1 501");
        QTest::newRow("not HTTP") << QByteArray("HELLO\r\n\r\n") << QByteArray("HTTP/1.1 400");
        // The byte 0x01 sits inside a header value.
        QTest::newRow("control character in a header")
            << QByteArray("GET /deviceid HTTP/1.1\r\nX: a\x01\r\n\r\n")
            << QByteArray("HTTP/1.1 400");
    }

    void oversize_and_bad_requests()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, status_line);
        const QByteArray reply =
            sim_test::raw_exchange(device().address(), device().http_port(), request);
        QVERIFY2(reply.startsWith(status_line), reply.left(40).constData());
        // The port keeps serving.
        QCOMPARE(device().get(QStringLiteral("/deviceid")).status, 200);
    }

    // Any web page can send these without asking; the simulator's own clients send neither
    // header, and only a page of its own origin may.
    void requests_from_web_pages_are_refused_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        const QByteArray script = "nLog('from a page')";
        // Builds a raw POST /spawn with the extra `headers`, a Content-Length that matches the
        // script, and Connection: close so raw_exchange returns once the device closes.
        const auto spawn = [&](const QByteArray &headers) {
            return "POST /spawn HTTP/1.1\r\nContent-Type: text/plain\r\n" + headers +
                   "Content-Length: " + QByteArray::number(script.size()) +
                   "\r\nConnection: close\r\n\r\n" + script;
        };
        const auto get = [](const QByteArray &path, const QByteArray &headers) {
            return "GET " + path + " HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n";
        };
        QTest::newRow("form post from another site")
            << spawn("Origin: http://evil.example\r\n") << 403;
        QTest::newRow("opaque origin") << spawn("Origin: null\r\n") << 403;
        // The {address} and {port} placeholders are replaced in the test function with the
        // device's address and HTTP port; the same address on another port counts as another
        // origin.
        QTest::newRow("another port of the same address")
            << spawn("Origin: http://{address}:8080\r\n") << 403;
        QTest::newRow("image from another site")
            << get("/snapshot", "Sec-Fetch-Site: cross-site\r\n") << 403;
        // A same-site request that is not same-origin is also refused.
        QTest::newRow("link from the same site")
            << get("/stopLua", "Sec-Fetch-Site: same-site\r\n") << 403;
        QTest::newRow("control endpoint")
            << QByteArray("POST /_sim/reset HTTP/1.1\r\nOrigin: http://evil.example\r\n"
                          "Content-Length: 0\r\nConnection: close\r\n\r\n")
            << 403;
        // Only an Origin naming exactly this address and HTTP port is accepted.
        QTest::newRow("the simulator's own origin")
            << spawn("Origin: http://{address}:{port}\r\nSec-Fetch-Site: same-origin\r\n") << 200;
        QTest::newRow("typed into the address bar")
            << get("/deviceid", "Sec-Fetch-Site: none\r\n") << 200;
        QTest::newRow("a plain client") << spawn(QByteArray()) << 200;
    }

    void requests_from_web_pages_are_refused()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        request.replace("{address}", device().address().toLatin1());
        request.replace("{port}", QByteArray::number(device().http_port()));
        // The spawn counter is read first, so a refused request can be shown to have run nothing.
        const qint64 spawned = device().state().value(QStringLiteral("spawned")).toInteger();
        const QByteArray reply =
            sim_test::raw_exchange(device().address(), device().http_port(), request);
        QVERIFY2(reply.startsWith("HTTP/1.1 " + QByteArray::number(status)),
                 reply.left(60).constData());
        // An accepted script is allowed to end before the counter is read again.
        QVERIFY(device().wait_until_idle());
        // Only an accepted POST /spawn raises the counter, and by exactly one.
        const bool runs_script = request.startsWith("POST /spawn") && status == 200;
        QCOMPARE(device().state().value(QStringLiteral("spawned")).toInteger(),
                 spawned + (runs_script ? 1 : 0));
    }

    void silent_and_half_sent_clients_are_dropped()
    {
        QTcpSocket silent;
        silent.connectToHost(device().address(), device().http_port());
        QVERIFY(silent.waitForConnected(3000));
        QTcpSocket half;
        half.connectToHost(device().address(), device().http_port());
        QVERIFY(half.waitForConnected(3000));
        // Content-Length promises 100 bytes but only 4 follow, so this request never completes.
        half.write("POST /spawn HTTP/1.1\r\nContent-Length: 100\r\n\r\nx = ");
        // The test never closes either socket itself; the device must close both within 5 s.
        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(half.state(), QAbstractSocket::UnconnectedState, 5000);
        // Dropping them leaves the port serving.
        QCOMPARE(device().get(QStringLiteral("/deviceid")).status, 200);
    }

    void keep_alive_serves_several_requests_on_one_connection()
    {
        const QByteArray reply = sim_test::raw_exchange(
            device().address(), device().http_port(),
            "GET /deviceid HTTP/1.1\r\n\r\nGET /is_running HTTP/1.1\r\nConnection: close\r\n\r\n");
        // Counting the status lines proves that each request got its own reply.
        QCOMPARE(reply.count("HTTP/1.1 200 OK"), 2);
        QVERIFY(reply.contains("ID-42"));
        QVERIFY(reply.contains("\"running\":false"));
    }
};

QTEST_GUILESS_MAIN(TestSimulatorHttp)
#include "test_simulator_http.moc"
