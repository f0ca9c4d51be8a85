// Debian's own debug bridge client against the simulated device: connecting, the shell, and the
// node debugger's refresh with `adb` from PATH. The bridge server runs on a private port and is
// stopped at the end.
#include "common/simulated_device.h"
#include "common/test_support.h"
#include "core/node_tree/node_selector.h"
#include "network/device_client.h"
#include "network/node_bridge.h"
#include "network/node_device_link.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(NodeTree)

namespace {

struct Run
{
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

// A bridge server of the test's own: its port is free and private, the emulator scan (which
// would knock on 127.0.0.1:5555 and up) is off, and it is stopped when the object goes. The
// settings are in the environment, so programs started from the test (the node debugger's read)
// use this server too.
class BridgeServer
{
public:
    BridgeServer()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        qputenv("ANDROID_ADB_SERVER_PORT", QByteArray::number(m_port));
        qputenv("ADB_LOCAL_TRANSPORT_MAX_PORT", "5554");
        qunsetenv("ADB_SERVER_SOCKET");
        qunsetenv("ANDROID_SERIAL");
    }

    ~BridgeServer()
    {
        run({QStringLiteral("kill-server")});
        qunsetenv("ANDROID_ADB_SERVER_PORT");
        qunsetenv("ADB_LOCAL_TRANSPORT_MAX_PORT");
    }

    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("adb")); }

    Run run(const QStringList &arguments, int timeout_ms = 30000) const
    {
        QProcess process;
        process.start(program(), arguments);
        Run run;
        if (!process.waitForFinished(timeout_ms)) {
            process.kill();
            process.waitForFinished(2000);
            return run;
        }
        run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }

private:
    quint16 m_port = 0;
};

} // namespace

class TestNodeBridgeAdb : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatedDevice> m_device;
    std::unique_ptr<BridgeServer> m_server;
    // The tree the refresh read, for the selectors.
    NodeTree m_tree;

    QString serial() const { return m_device->address() + QStringLiteral(":5555"); }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        qRegisterMetaType<NodeTree>();
        QVERIFY2(!BridgeServer::program().isEmpty(),
                 "Debian's adb is not installed: run tools/install/install-deps.sh");
        qunsetenv("QRV_ADB");
        m_device = std::make_unique<SimulatedDevice>(
            QStringList{QStringLiteral("--name"), QStringLiteral("Desk phone")});
        QVERIFY2(m_device->is_ready(), qPrintable(m_device->error()));
        m_server = std::make_unique<BridgeServer>();
        const Run connected = m_server->run({QStringLiteral("connect"), serial()});
        QCOMPARE(connected.exit_code, 0);
        QVERIFY2(connected.out.contains("connected to " + serial().toUtf8()),
                 connected.out + connected.err);
    }

    void cleanupTestCase()
    {
        get_device_client().disconnect();
        m_server.reset();
        m_device.reset();
    }

    void the_device_is_listed()
    {
        // The server may take a moment to see the device online.
        Run listed;
        for (int i = 0; i < 50 && !listed.out.contains(" device "); ++i) {
            listed = m_server->run({QStringLiteral("devices"), QStringLiteral("-l")});
            if (!listed.out.contains(" device "))
                QTest::qWait(100);
        }
        QVERIFY2(listed.out.contains(serial().toUtf8()), listed.out);
        QVERIFY2(listed.out.contains("product:qrvsim model:Desk_phone device:qrvsim"), listed.out);
    }

    void shell_reads_files_as_they_are_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("output");
        const QString read = QStringLiteral("vu 'cat /data/local/tmp/node_tree.json'");
        const QByteArray tree = "{\"text\":\"设置\",\n\"children\":[]}\r\n";
        QByteArray large;
        for (int i = 0; large.size() < 600 * 1024; ++i)
            large += "{\"text\":\"row " + QByteArray::number(i) + "\"},\n";
        QTest::newRow("the tree, line ends untouched") << tree << read << tree;
        QTest::newRow("larger than one piece") << large << read << large;
        QTest::newRow("no file")
            << QByteArray() << read
            << QByteArray("cat: /data/local/tmp/node_tree.json: No such file or directory\n");
        QTest::newRow("escaping the home")
            << QByteArray() << QStringLiteral("vu 'cat /../../etc/passwd'")
            << QByteArray("cat: /../../etc/passwd: Permission denied\n");
    }

    void shell_reads_files_as_they_are()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, command);
        QFETCH(QByteArray, output);
        const QString file = m_device->home() + QStringLiteral("/data/local/tmp/node_tree.json");
        QFile::remove(file);
        if (!content.isEmpty())
            QVERIFY(test_support::write_file(file, content));
        const Run run = m_server->run({QStringLiteral("-s"), serial(), QStringLiteral("shell"), command});
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.out.size(), output.size());
        QCOMPARE(run.out, output);
    }

    void node_debugger_refresh_through_adb()
    {
        // The program as a user has it: QRV_ADB unset, `adb` found on PATH.
        QCOMPARE(node_bridge::program(), QStringLiteral("adb"));
        QVERIFY(get_device_client().connect_to(m_device->address(), m_device->http_port()));
        NodeDeviceLink link;
        QString status;
        // The device writes the file while the tool pauses; on a busy machine it may be late,
        // and a second refresh then finds it.
        for (int attempt = 0; attempt < 3 && status != QStringLiteral(" 已加载 7 个节点"); ++attempt) {
            QSignalSpy finished(&link, &NodeDeviceLink::refresh_finished);
            QVERIFY(link.refresh());
            QVERIFY(finished.wait(60000));
            status = finished.first().at(1).toString();
            if (status == QStringLiteral(" 已加载 7 个节点")) {
                m_tree = finished.first().at(2).value<NodeTree>();
                QCOMPARE(m_tree.at(1).text, QStringLiteral("设置"));
                // The tree as the device wrote it comes along for a snapshot.
                QVERIFY(finished.first().at(3).toByteArray().startsWith("{"));
            }
        }
        QCOMPARE(status, QStringLiteral(" 已加载 7 个节点"));
    }

    void selectors_find_their_nodes_on_the_device()
    {
        // Every node's selector, worked out from the tree the bridge read, taps that node on the
        // device: the device's node API reads it as the tool does.
        QCOMPARE(m_tree.size(), 7);
        for (int i = 0; i < m_tree.size(); ++i) {
            const QString selector = node_selector::for_node(m_tree, i);
            QVERIFY(!selector.isEmpty());
            QVERIFY(m_device->reset());
            const QString chunk =
                QStringLiteral("local q = %1\nif q:exists() then q:tryClick() end").arg(selector);
            QCOMPARE(m_device->post(QStringLiteral("/spawn"), chunk.toUtf8()).status, 200);
            QVERIFY(m_device->wait_until_idle());
            const NodeInfo &node = m_tree.at(i);
            const QJsonArray expected{QJsonObject{{"action", "click"},
                                                  {"x", node.centre_x()},
                                                  {"y", node.centre_y()}}};
            QVERIFY2(m_device->actions() == expected,
                     qPrintable(selector + QStringLiteral(" → ") +
                                QJsonDocument(m_device->actions()).toJson(QJsonDocument::Compact)));
            QCOMPARE(m_device->state().value(QStringLiteral("last_error")).toString(), QString());
        }
    }
};

QTEST_GUILESS_MAIN(TestNodeBridgeAdb)
#include "test_node_bridge_adb.moc"
