// The program's own start: a second start hands its arguments to the running instance and ends.
#include "common/test_support.h"
#include "core/config.h"
#include "network/singleton_server.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

namespace {

int free_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

    QString m_child_home;

    // Runs the program with its own home, whose settings name `port` for the service.
    QProcess *start_program(const QStringList &arguments, int port)
    {
        QDir().mkpath(m_child_home + QStringLiteral("/.config/Quorvia"));
        QFile conf(m_child_home + QStringLiteral("/.config/Quorvia/QRVColorPicker.conf"));
        if (conf.open(QIODevice::WriteOnly))
            conf.write(QStringLiteral("[Singleton]\nport=%1\n").arg(port).toUtf8());
        conf.close();
        auto *child = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_child_home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_child_home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child->setProcessEnvironment(env);
        child->start(QStringLiteral(QRV_PROGRAM), arguments);
        return child;
    }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        m_child_home = test_support::temp_root() + QStringLiteral("/child");
    }

    void second_start_hands_over_its_arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("files") << QStringList{QStringLiteral("a.png"), QStringLiteral("b.lua")};
        QTest::newRow("anything goes") << QStringList{QStringLiteral("notes.txt")};
        QTest::newRow("no arguments") << QStringList{};
    }
    void second_start_hands_over_its_arguments()
    {
        QFETCH(QStringList, arguments);
        const int port = free_port();
        config().set_int(QStringLiteral("Singleton"), QStringLiteral("port"), port);
        SingletonServer running;
        QVERIFY(running.try_acquire());
        QSignalSpy files(&running, &SingletonServer::open_files_requested);
        QSignalSpy activate(&running, &SingletonServer::activate_requested);

        QProcess *second = start_program(arguments, port);
        QVERIFY(second->waitForStarted(10000));
        // The hand-off arrives while the second start waits for the answer.
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 20000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(QString::fromUtf8(second->readAllStandardOutput())
                    .contains(QStringLiteral("另一个实例正在运行，正在激活...")));
        if (arguments.isEmpty()) {
            QTRY_COMPARE(activate.size(), 1);
            QCOMPARE(files.size(), 0);
        } else {
            QTRY_COMPARE(files.size(), 1);
            QCOMPARE(files.first().first().toStringList(), arguments);
            QCOMPARE(activate.size(), 0);
        }
        running.stop();
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
