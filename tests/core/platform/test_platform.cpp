/*
 * Exercises the platform layer: the pure decoders that turn a defaults command result or a
 * registry value into an optional dark-mode answer, the page-viewer test that reads an environment
 * and a program lookup, the command runner against real processes, and the free functions that
 * forward to whichever services object is installed. Table-driven cases pair a _data slot that
 * fills columns with a test slot that reads them back through QFETCH. cleanup installs null after
 * each test so a fake installed by one test cannot answer the next, and the last test installs
 * null itself and expects answers from the running desktop.
 */
#include "common/test_support.h"
#include "core/platform/command_runner.h"
#include "core/platform/dark_mode_detection.h"
#include "core/platform/page_viewer.h"
#include "core/platform/platform.h"
#include "fake_platform_services.h"

#include <QCoreApplication>
#include <QtTest>

using platform::CommandResult;

// Registers std::optional<bool> with Qt's meta-type system; without it the addColumn and QFETCH
// calls on this type would not compile.
Q_DECLARE_METATYPE(std::optional<bool>)

class TestPlatform : public QObject
{
    Q_OBJECT

    static CommandResult result(bool started, bool finished, int code, const QByteArray &out)
    {
        // Builds a CommandResult field by field so each data row can state started, finished, exit
        // code and output in a single call.
        CommandResult r;
        r.started = started;
        r.finished = finished;
        r.exit_code = code;
        r.output = out;
        return r;
    }

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }
    // Runs after each test function, so a fake services object set by one test never leaks into
    // another.
    void cleanup() { platform::set_platform_services(nullptr); }

    void dark_mode_from_defaults_data()
    {
        QTest::addColumn<CommandResult>("ran");
        QTest::addColumn<std::optional<bool>>("expected");
        // Only a run that started, finished, exited 0 and printed Dark (a trailing newline is
        // allowed) means dark; any other finished run means light.
        QTest::newRow("dark") << result(true, true, 0, "Dark\n") << std::optional<bool>(true);
        QTest::newRow("key absent means light")
            << result(true, true, 1, "") << std::optional<bool>(false);
        QTest::newRow("other style")
            << result(true, true, 0, "Light\n") << std::optional<bool>(false);
        // The text alone is not enough: exit code 1 outweighs Dark output and the answer is light.
        QTest::newRow("dark text but failed")
            << result(true, true, 1, "Dark") << std::optional<bool>(false);
        // A run that never started or never finished gives an empty optional, meaning "cannot
        // tell", which is distinct from false.
        QTest::newRow("could not start") << result(false, false, -1, "") << std::optional<bool>();
        QTest::newRow("timed out") << result(true, false, -1, "Dark") << std::optional<bool>();
    }
    void dark_mode_from_defaults()
    {
        QFETCH(CommandResult, ran);
        QFETCH(std::optional<bool>, expected);
        QCOMPARE(platform::dark_mode_from_defaults(ran), expected);
    }

    void dark_mode_from_registry_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<std::optional<bool>>("expected");
        // Only the value 1, as a number or as the text "1", means light; any other present value,
        // even non-numeric text, means dark, and a null QVariant gives no answer.
        QTest::newRow("1 light") << QVariant(1) << std::optional<bool>(false);
        QTest::newRow("0 dark") << QVariant(0) << std::optional<bool>(true);
        QTest::newRow("2 dark") << QVariant(2) << std::optional<bool>(true);
        QTest::newRow("text 1 light")
            << QVariant(QStringLiteral("1")) << std::optional<bool>(false);
        QTest::newRow("text dark") << QVariant(QStringLiteral("x")) << std::optional<bool>(true);
        QTest::newRow("absent") << QVariant() << std::optional<bool>();
    }
    void dark_mode_from_registry()
    {
        QFETCH(QVariant, value);
        QFETCH(std::optional<bool>, expected);
        QCOMPARE(platform::dark_mode_from_registry(value), expected);
    }

    void page_viewer_needs_a_desktop_or_a_browser_data()
    {
        QTest::addColumn<QStringList>("environment"); // NAME=value
        QTest::addColumn<QStringList>("programs");    // found on PATH
        QTest::addColumn<bool>("viewer");

        // A viewer exists when a desktop session variable or BROWSER holds non-blank text, or when
        // x-www-browser or www-browser is found; blank values, and xdg-open or mimeopen alone, do
        // not count.
        QTest::newRow("bare root") << QStringList() << QStringList() << false;
        QTest::newRow("blank variables") << QStringList{"BROWSER= ", "XDG_CURRENT_DESKTOP="}
                                         << QStringList{"xdg-open", "mimeopen"} << false;
        QTest::newRow("desktop session") << QStringList{"XDG_CURRENT_DESKTOP=GNOME"}
                                         << QStringList() << true;
        QTest::newRow("window manager session")
            << QStringList{"DESKTOP_SESSION=openbox"} << QStringList() << true;
        QTest::newRow("browser named") << QStringList{"BROWSER=w3m"} << QStringList() << true;
        QTest::newRow("graphical browser") << QStringList() << QStringList{"x-www-browser"}
                                           << true;
        QTest::newRow("text browser") << QStringList() << QStringList{"www-browser"} << true;
    }
    void page_viewer_needs_a_desktop_or_a_browser()
    {
        QFETCH(QStringList, environment);
        QFETCH(QStringList, programs);
        QFETCH(bool, viewer);
        QProcessEnvironment env;
        // section splits at the first '=' only, so the value keeps any later '=' characters.
        for (const QString &pair : environment)
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        // Stands in for a PATH search: listed programs get a made-up absolute path and all others
        // an empty string, which has_page_viewer has to read as not found.
        const auto find = [&](const QString &name) {
            return programs.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
        };
        QCOMPARE(platform::has_page_viewer(env, find), viewer);
    }

    void commands_take_arguments_literally()
    {
        // Each argument carries double spaces, a shell substitution, a command separator or
        // quotes; echo printing them back unchanged and joined by single spaces shows they reach
        // the program as separate arguments with no shell interpreting them.
        const QStringList args{QStringLiteral("a  b"), QStringLiteral("$(id)"),
                               QStringLiteral(";ls"), QStringLiteral("'q'")};
        const CommandResult r = platform::run_command(QStringLiteral("echo"), args, 5000);
        QVERIFY(r.started);
        QVERIFY(r.finished);
        QCOMPARE(r.exit_code, 0);
        QCOMPARE(r.output, QByteArray("a  b $(id) ;ls 'q'\n"));
    }

    void command_outcomes()
    {
        // A non-zero exit is still a finished run; the status comes back as the exit code.
        const CommandResult failed = platform::run_command(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}, 5000);
        QVERIFY(failed.started && failed.finished);
        QCOMPARE(failed.exit_code, 3);

        // A program that cannot be launched is reported as not started, and the defaults decoder
        // turns that into no answer rather than light.
        const CommandResult missing =
            platform::run_command(QStringLiteral("/nonexistent/qrv-no-such-program"), {}, 5000);
        QVERIFY(!missing.started);
        QVERIFY(!platform::dark_mode_from_defaults(missing).has_value());

        // A command that outlives its time-out is ended and reported as unfinished.
        const CommandResult slow =
            platform::run_command(QStringLiteral("sleep"), {QStringLiteral("30")}, 200);
        QVERIFY(slow.started);
        QVERIFY(!slow.finished);
    }

    void installed_services_answer_the_free_functions()
    {
        auto fake = std::make_unique<FakePlatformServices>();
        // Keeps a raw pointer before ownership moves into set_platform_services, so the test can
        // still change the fake's fields and read its call log.
        FakePlatformServices *f = fake.get();
        f->macos = true;
        f->packaged = true;
        f->dark = true;
        f->executable = QStringLiteral("/Volumes/X/Tool.app/Contents/MacOS/tool");
        platform::set_platform_services(std::move(fake));

        QVERIFY(platform::is_macos());
        QVERIFY(!platform::is_windows());
        QVERIFY(platform::is_packaged_app());
        QCOMPARE(platform::executable_path(), f->executable);
        QCOMPARE(platform::system_dark_mode(), std::optional<bool>(true));
        QVERIFY(platform::open_path(QStringLiteral("/tmp/a b")));
        // Changing open_succeeds after the first open shows each free function returns the
        // service's answer at the time of the call.
        f->open_succeeds = false;
        QVERIFY(!platform::reveal_in_file_manager(QStringLiteral("/tmp/c")));
        QVERIFY(!platform::open_url(QUrl(QStringLiteral("https://example.invalid/doc"))));
        // Only the dark-mode query and the three open calls are logged, in call order; is_macos,
        // is_windows, is_packaged_app and executable_path leave no entry.
        QCOMPARE(f->calls, (QStringList{"dark", "open /tmp/a b", "reveal /tmp/c",
                                        "url https://example.invalid/doc"}));
    }

    void default_services_on_this_desktop()
    {
        // Installs null here too, so this test gets the built-in services whatever ran before it.
        platform::set_platform_services(nullptr);
#if defined(Q_OS_LINUX)
        QVERIFY(!platform::is_macos());
        QVERIFY(!platform::is_windows());
        QVERIFY(!platform::is_packaged_app());
        // The desktop's palette decides the theme there.
        QCOMPARE(platform::system_dark_mode(), std::optional<bool>());
#endif
        // On every platform the built-in executable path matches Qt's own application path.
        QCOMPARE(platform::executable_path(), QCoreApplication::applicationFilePath());
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "test_platform.moc"
