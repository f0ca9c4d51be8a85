/*
 * Drives the main toolbar and status bar widgets through clicks, signal spies, theme switches and
 * pixel grabs. Toolbar tests find buttons by their visible text and look up signals through the
 * meta-object, which shows each button emits exactly one signal. Icon tests point app_paths at a
 * private base folder under the test temp root, write tiny single-colour PNGs there and read the
 * colour back from the button's icon. Status bar tests compare label texts with fixed strings, and
 * rendered colours with get_color tokens in both themes. cleanup restores the runtime base folder
 * after every test.
 */
#include "common/test_support.h"
#include "core/app_paths.h"
#include "ui/skin/skin_manager.h"
#include "ui/statusbar/main_status_bar.h"
#include "ui/toolbar/main_toolbar.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

QPushButton *button_with_text(QWidget *bar, const QString &text)
{
    // Returns the first QPushButton descendant whose text matches exactly, or null, which callers
    // check with QVERIFY.
    for (QPushButton *b : bar->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// A 16 x 16 icon file of one colour, so a test can tell which file a button shows.
void write_icon(const QString &dir, const QString &name, QColor colour)
{
    // RGB32 carries no alpha, so the file is opaque in every pixel and one colour throughout.
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(colour);
    QVERIFY(img.save(dir + QLatin1Char('/') + name));
}

// The colour the label's text is drawn in once its style sheets are applied.
QString text_colour(QLabel *label)
{
    // Polishing applies the style sheets to the palette before it is read; the name is upper-case
    // #RRGGBB, the form compared with get_color.
    label->ensurePolished();
    return label->palette().color(label->foregroundRole()).name(QColor::HexRgb).toUpper();
}

QRgb icon_colour(const QPushButton *b)
{
    // The centre pixel of a 16 x 16 render; the mask drops the alpha byte, leaving 0x000000 for
    // the black file and 0xFFFFFF for the white one.
    return b->icon().pixmap(16, 16).toImage().pixel(8, 8) & 0xFFFFFF;
}

} // namespace

class TestMainBars : public QObject
{
    Q_OBJECT

    QString m_icon_base;

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        m_icon_base = test_support::temp_root() + QStringLiteral("/icon_base");
        QDir().mkpath(m_icon_base + QStringLiteral("/assets/icons"));
    }
    void cleanup() { app_paths::set_base_dir(test_support::runtime_dir()); }

    void buttons_emit_their_signal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("signal");

        // Each row pairs a button's text with the signature in the normalised form indexOfSignal
        // expects; the picker button reports through module_switched(int), not a click signal.
        QTest::newRow("settings") << "设置"
                                  << "settings_clicked()";
        QTest::newRow("devices") << "设备"
                                 << "devices_clicked()";
        QTest::newRow("screenshot") << "截图"
                                    << "screenshot_clicked()";
        QTest::newRow("theme") << "切换主题"
                               << "theme_toggled()";
        QTest::newRow("reference") << "函数参考"
                                   << "func_reference_clicked()";
        QTest::newRow("help") << "帮助"
                              << "help_clicked()";
        QTest::newRow("about") << "关于"
                               << "about_clicked()";
        QTest::newRow("picker switch") << "找图找色"
                                       << "module_switched(int)";
    }
    void buttons_emit_their_signal()
    {
        QFETCH(QString, text);
        QFETCH(QString, signal);

        MainToolBar bar;
        QPushButton *b = button_with_text(&bar, text);
        QVERIFY(b);
        // Each button's tooltip repeats its text.
        QCOMPARE(b->toolTip(), text);
        // indexOfSignal returns -1 for an unknown signature.
        const int index = bar.metaObject()->indexOfSignal(signal.toLatin1().constData());
        QVERIFY(index >= 0);
        const QMetaMethod method = bar.metaObject()->method(index);
        QSignalSpy target(&bar, method);
        // Every other signal of the bar stays silent.
        QList<QSharedPointer<QSignalSpy>> others;
        // Starting at methodOffset spies only the signals declared by the bar's own class, leaving
        // out inherited QObject and QWidget signals.
        for (int i = bar.metaObject()->methodOffset(); i < bar.metaObject()->methodCount(); ++i) {
            const QMetaMethod m = bar.metaObject()->method(i);
            if (m.methodType() == QMetaMethod::Signal && i != index)
                others << QSharedPointer<QSignalSpy>::create(&bar, m);
        }
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(target.count(), 1);
        for (const auto &spy : others)
            QCOMPARE(spy->count(), 0);
    }

    void module_switches_are_exclusive_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("id");

        // Module ids: the picker is 0 and is checked from the start, so clicking it again must
        // still emit once with 0.
        QTest::newRow("node tree") << "节点树" << 1;
        QTest::newRow("third page") << "JS调试" << 2;
        QTest::newRow("picker") << "找图找色" << 0;
    }
    void module_switches_are_exclusive()
    {
        QFETCH(QString, text);
        QFETCH(int, id);

        MainToolBar bar;
        QVERIFY(bar.module_button(0)->isChecked());
        QSignalSpy switched(&bar, &MainToolBar::module_switched);
        QTest::mouseClick(button_with_text(&bar, text), Qt::LeftButton);
        QCOMPARE(switched.count(), 1);
        QCOMPARE(switched.at(0).at(0).toInt(), id);
        // Of the three module buttons, exactly the clicked one ends up checked.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(bar.module_button(i)->isChecked(), i == id);
    }

    void screenshot_can_be_disabled()
    {
        MainToolBar bar;
        QVERIFY(bar.screenshot_button()->isEnabled());
        // A disabled button takes no click, so the spy must stay at zero until the button is
        // enabled again.
        bar.set_screenshot_enabled(false);
        QSignalSpy shot(&bar, &MainToolBar::screenshot_clicked);
        QTest::mouseClick(bar.screenshot_button(), Qt::LeftButton);
        QCOMPARE(shot.count(), 0);
        bar.set_screenshot_enabled(true);
        QTest::mouseClick(bar.screenshot_button(), Qt::LeftButton);
        QCOMPARE(shot.count(), 1);
    }

    void buttons_without_icon_files_show_only_text()
    {
        // The base folder has no icon files, so every button must fall back to text alone.
        app_paths::set_base_dir(m_icon_base);
        MainToolBar bar;
        for (QPushButton *b : bar.findChildren<QPushButton *>()) {
            QVERIFY2(b->icon().isNull(), qPrintable(b->text()));
            QVERIFY(!b->text().isEmpty());
        }
    }

    void theme_toggle_shows_the_icon_of_the_other_theme_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("shows_dark_icon");

        QTest::newRow("dark to light") << "dark" << true;
        QTest::newRow("light to dark") << "light" << false;
    }
    void theme_toggle_shows_the_icon_of_the_other_theme()
    {
        QFETCH(QString, start);
        QFETCH(bool, shows_dark_icon);

        const QString icons = m_icon_base + QStringLiteral("/assets/icons");
        // Black stands for the dark icon and white for the light one; the base folder is set
        // before the theme, so the bar finds the files when it is built.
        write_icon(icons, QStringLiteral("icon_theme_dark_512px.png"), Qt::black);
        write_icon(icons, QStringLiteral("icon_theme_light_512px.png"), Qt::white);
        app_paths::set_base_dir(m_icon_base);
        set_theme(start);

        MainToolBar bar;
        // The bar only emits theme_toggled; this connection switches the theme as the program
        // would. After dark to light the button must show the dark icon (black), the theme a
        // further click would go to.
        connect(&bar, &MainToolBar::theme_toggled, &bar, []() {
            set_theme(is_dark_mode() ? QStringLiteral("light") : QStringLiteral("dark"));
        });
        QTest::mouseClick(bar.theme_button(), Qt::LeftButton);
        QCOMPARE(skin_manager().theme_name(),
                 start == QLatin1String("dark") ? QStringLiteral("light") : QStringLiteral("dark"));
        QCOMPARE(icon_colour(bar.theme_button()), shows_dark_icon ? 0x000000u : 0xFFFFFFu);

        // Deleted so later tests using m_icon_base again find no icon files.
        QFile::remove(icons + QStringLiteral("/icon_theme_dark_512px.png"));
        QFile::remove(icons + QStringLiteral("/icon_theme_light_512px.png"));
    }

    void status_bar_starts_with_its_labels()
    {
        MainStatusBar bar;
        QCOMPARE(bar.connection_label()->text(), QStringLiteral("● 未连接"));
        QCOMPARE(bar.position_label()->text(), QStringLiteral("行 1, 列 1"));
        QCOMPARE(bar.encoding_label()->text(), QStringLiteral("UTF-8"));
        QCOMPARE(bar.language_label()->text(), QStringLiteral("Lua"));
        QCOMPARE(bar.connection_label()->toolTip(), QStringLiteral("点击连接设备"));
        QCOMPARE(bar.position_label()->toolTip(), QStringLiteral("跳转到行 (⌘G)"));
    }

    void connection_status_text_and_colour_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("token");

        // A connected bar without a name shows a generic connected text, one with a name shows the
        // name, and a disconnected bar ignores the name.
        QTest::newRow("connected, no name") << true << ""
                                            << "● 已连接"
                                            << "status_connected";
        QTest::newRow("connected, address") << true << "127.0.0.2"
                                            << "● 127.0.0.2"
                                            << "status_connected";
        QTest::newRow("disconnected ignores name") << false << "127.0.0.2"
                                                   << "● 未连接"
                                                   << "status_disconnected";
    }
    void connection_status_text_and_colour()
    {
        QFETCH(bool, connected);
        QFETCH(QString, device);
        QFETCH(QString, text);
        QFETCH(QString, token);

        set_theme(QStringLiteral("dark"));
        MainStatusBar bar;
        // Setting the opposite state first makes the next call a real change, so the check cannot
        // pass on the bar's initial state.
        bar.set_connection_status(!connected, QStringLiteral("other"));
        bar.set_connection_status(connected, device);
        QCOMPARE(bar.connection_label()->text(), text);
        QCOMPARE(bar.is_connected(), connected);
        // The connection label takes its colour from the row's token, the position label from
        // fg_secondary.
        QCOMPARE(text_colour(bar.connection_label()), get_color(token));
        QCOMPARE(text_colour(bar.position_label()), get_color(QStringLiteral("fg_secondary")));
        // The colour follows a theme switch.
        set_theme(QStringLiteral("light"));
        QCOMPARE(text_colour(bar.connection_label()), get_color(token));
        QCOMPARE(text_colour(bar.position_label()), get_color(QStringLiteral("fg_secondary")));
        // Back to dark so later tests start from the same theme.
        set_theme(QStringLiteral("dark"));
    }

    void separators_follow_theme_switches()
    {
        set_theme(QStringLiteral("dark"));
        MainStatusBar bar;
        // Gives the bar a size so its separators have real geometry in the grab.
        bar.resize(600, 24);
        QList<QFrame *> separators;
        // QLabel derives from QFrame, so labels are filtered out; the three frames that remain are
        // the separators.
        for (QFrame *frame : bar.findChildren<QFrame *>())
            if (!qobject_cast<QLabel *>(frame))
                separators << frame;
        QCOMPARE(separators.size(), 3);
        for (const QString &theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
            set_theme(theme);
            // Each separator's centre pixel in a fresh grab must show the current theme's border
            // colour.
            const QImage shot = bar.grab().toImage();
            for (QFrame *line : std::as_const(separators)) {
                const QPoint at = line->geometry().center();
                QCOMPARE(QColor(shot.pixel(at)).name(QColor::HexRgb).toUpper(),
                         get_color(QStringLiteral("border")));
            }
        }
    }

    void editor_position_is_one_based_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("text");

        QTest::newRow("origin") << 0 << 0 << "行 1, 列 1";
        QTest::newRow("later") << 41 << 9 << "行 42, 列 10";
    }
    void editor_position_is_one_based()
    {
        QFETCH(int, line);
        QFETCH(int, col);
        QFETCH(QString, text);

        MainStatusBar bar;
        bar.update_editor_position(line, col);
        QCOMPARE(bar.position_label()->text(), text);
        // Both setters show the given text exactly as passed.
        bar.set_encoding(QStringLiteral("GBK"));
        bar.set_language(QStringLiteral("Text"));
        QCOMPARE(bar.encoding_label()->text(), QStringLiteral("GBK"));
        QCOMPARE(bar.language_label()->text(), QStringLiteral("Text"));
    }

    void messages_are_temporary()
    {
        MainStatusBar bar;
        // A 50 ms message; QTRY polls for up to 2000 ms until it has cleared.
        bar.show_message(QStringLiteral("已复制"), 50);
        QCOMPARE(bar.currentMessage(), QStringLiteral("已复制"));
        QTRY_COMPARE_WITH_TIMEOUT(bar.currentMessage(), QString(), 2000);
        // A status without a timeout must still be shown after 100 ms.
        bar.set_status(QStringLiteral("运行中"));
        QTest::qWait(100);
        QCOMPARE(bar.currentMessage(), QStringLiteral("运行中"));
    }
};

QTEST_MAIN(TestMainBars)
#include "test_main_bars.moc"
