// The program's own start: a second start hands its arguments to the running instance and ends.
#include "common/test_support.h"
#include "core/config.h"
#include "network/singleton_server.h"
#include "qrv_version.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

namespace {

// Listening on port 0 makes the system assign an unused port; it is read back and released when
// the probe is destroyed on return.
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

    // Runs the program with its own home, whose settings name `port` for the service, in the
    // working folder `work` (created when missing).
    QProcess *start_program(const QStringList &arguments, int port, const QString &work = {})
    {
        // The settings file is written before each start, so the child reads the port the test's
        // own server uses. WriteOnly truncates it, dropping whatever an earlier child stored
        // there.
        QDir().mkpath(m_child_home + QStringLiteral("/.config/Quorvia"));
        QFile conf(m_child_home + QStringLiteral("/.config/Quorvia/QRVColorPicker.conf"));
        if (conf.open(QIODevice::WriteOnly))
            conf.write(QStringLiteral("[Singleton]\nport=%1\n").arg(port).toUtf8());
        conf.close();
        auto *child = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME and XDG_CONFIG_HOME point the child at the private home, and the offscreen platform
        // lets it start without a display.
        env.insert(QStringLiteral("HOME"), m_child_home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_child_home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child->setProcessEnvironment(env);
        // Relative arguments resolve against this folder, and the expectations below are built
        // from it.
        if (!work.isEmpty()) {
            QDir().mkpath(work);
            child->setWorkingDirectory(work);
        }
        // The QProcess is parented to the test object; callers do their own waiting on it.
        child->start(QStringLiteral(QRV_PROGRAM), arguments);
        return child;
    }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        // Every started program shares this one home under the temporary root.
        m_child_home = test_support::temp_root() + QStringLiteral("/child");
    }

    // Paths reach the first instance made absolute against the second start's working folder
    // (the first one's may differ), and options Qt knows are handed over like any argument.
    void second_start_hands_over_its_arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("handed_over"); // relative to the second start's folder
        QTest::newRow("files") << QStringList{"a.png", "b.lua"} << QStringList{"a.png", "b.lua"};
        QTest::newRow("anything goes") << QStringList{"notes.txt"} << QStringList{"notes.txt"};
        // The folder sub is never created in the second start's folder, so the dots are resolved
        // in the path text: the first instance gets <work>/c.lua.
        QTest::newRow("dots resolved") << QStringList{"./sub/../c.lua"} << QStringList{"c.lua"};
        QTest::newRow("absolute kept")
            << QStringList{"/tmp/abs.png"} << QStringList{"/tmp/abs.png"};
        // -reverse and -style are options QApplication itself understands; here they must arrive
        // unchanged, in order.
        QTest::newRow("qt options unfiltered") << QStringList{"-reverse", "-style", "d.PNG"}
                                               << QStringList{"-reverse", "-style", "d.PNG"};
        // With no arguments the running instance gets an activation request instead of a file
        // list.
        QTest::newRow("no arguments") << QStringList{} << QStringList{};
    }
    void second_start_hands_over_its_arguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, handed_over);
        // The test process plays the running instance: it stores the port in config before
        // acquiring, and start_program gives the child the same port through its own settings
        // file.
        const int port = free_port();
        config().set_int(QStringLiteral("Singleton"), QStringLiteral("port"), port);
        SingletonServer running;
        QVERIFY(running.try_acquire());
        QSignalSpy files(&running, &SingletonServer::open_files_requested);
        QSignalSpy activate(&running, &SingletonServer::activate_requested);

        const QString work = test_support::temp_root() + QStringLiteral("/second-start");
        QProcess *second = start_program(arguments, port, work);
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
            // canonicalFilePath resolves symbolic links, so a temporary root reached through a
            // link still compares equal to the child's absolute paths.
            const QString base = QFileInfo(work).canonicalFilePath();
            QStringList expected;
            // Worked case: work /tmp/x/second-start with a.png gives /tmp/x/second-start/a.png,
            // while /tmp/abs.png is kept as it stands.
            for (const QString &path : handed_over)
                expected << (QDir::isAbsolutePath(path) ? path : base + '/' + path);
            // The first argument of the single open_files_requested emission is the whole list.
            QCOMPARE(files.first().first().toStringList(), expected);
            QCOMPARE(activate.size(), 0);
        }
        // Each data row builds its own server on a fresh port and stops it before the next.
        running.stop();
    }

    // Asked from a console or a package script, the three commands answer without a display.
    void information_options_need_no_display_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        // Each program's first line is its name followed by this: a space, the version and a
        // newline.
        const QString version = QStringLiteral(" %1\n").arg(QStringLiteral(QRV_VERSION));
        // Three programs, two options each: six rows.
        for (const char *name : {"qrvcolorpicker", "qrv-agent-sim", "qrv-adb-sim"}) {
            const QString program = QString::fromLatin1(name);
            QTest::addRow("%s --version", name)
                << program << QStringLiteral("--version") << program + version;
            // Only qrvcolorpicker answers --help in Chinese; the two simulators begin with "Usage:
            // " and their name.
            QTest::addRow("%s --help", name) << program << QStringLiteral("--help")
                                             << (program == QLatin1String("qrvcolorpicker")
                                                     ? QStringLiteral("用法: qrvcolorpicker")
                                                     : QStringLiteral("Usage: ") + program);
        }
    }
    void information_options_need_no_display()
    {
        QFETCH(QString, program);
        QFETCH(QString, option);
        QFETCH(QString, expected);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The programs see no display variable and no chosen platform at all.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(env);
        // The tools are looked up in the folder that holds the main program's binary.
        process.start(QFileInfo(QStringLiteral(QRV_PROGRAM)).absolutePath() + '/' + program,
                      {option});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        // Only the start is compared, so the rest of the text may change freely.
        QVERIFY2(output.startsWith(expected), qPrintable(output));
    }

    // A first start routes its own command line alike: nothing is taken out by Qt, and the
    // paths that enter the recent list are absolute.
    void first_start_routes_its_whole_command_line()
    {
        const QString work = test_support::temp_root() + QStringLiteral("/first-start");
        // c.lua and d.lua are real, empty files, and sub exists so that sub/../d.lua is a path
        // that can be walked.
        QVERIFY(QDir().mkpath(work + QStringLiteral("/sub")));
        for (const QString &name : {QStringLiteral("c.lua"), QStringLiteral("d.lua")}) {
            QFile file(work + '/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString base = QFileInfo(work).canonicalFilePath();
        // Were Qt to take -style, it would swallow c.lua as its value. Both files reaching the
        // recent list shows that nothing was consumed.
        QProcess *first = start_program(
            {QStringLiteral("-style"), QStringLiteral("c.lua"), QStringLiteral("sub/../d.lua")},
            free_port(), work);
        // The first instance does not exit on its own. The guard kills it on every way out of the
        // test, a failed check included.
        const auto stop = qScopeGuard([first] {
            first->kill();
            first->waitForFinished(5000);
        });
        QVERIFY(first->waitForStarted(10000));
        const QString conf = m_child_home + QStringLiteral("/.config/Quorvia/QRVColorPicker.conf");
        const auto recent = [&conf] {
            return QSettings(conf, QSettings::IniFormat)
                .value(QStringLiteral("recent_files"))
                .toStringList();
        };
        // The expected order is d.lua before c.lua, the reverse of the command line.
        const QStringList expected{base + QStringLiteral("/d.lua"),
                                   base + QStringLiteral("/c.lua")};
        // The child writes its settings some time after starting, so the file is re-read by
        // polling for up to 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(recent(), expected, 20000);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
