/*
 * Tests the application-wide skin. It covers the dark and light token tables and how SkinManager
 * picks its starting theme from the stored choice and the platform's dark-mode answer. It covers
 * the fallbacks of the colour, size, spacing, radius and font lookups, and theme switching with
 * its theme_changed signal and listener list. It also covers the Themed* base widgets and
 * style-sheet builders that read from the skin. FakePlatform, installed through
 * platform::set_platform_services, steers the system answer, and init() resets config, platform
 * services and palette before each case. Some tests build a local SkinManager; others drive the
 * global one through set_theme and skin_manager().
 */
#include "common/test_support.h"
#include "core/config.h"
#include "core/platform/platform.h"
#include "ui/base/themed_dialog.h"
#include "ui/base/themed_frame.h"
#include "ui/base/themed_widget.h"
#include "ui/skin/skin_manager.h"
#include "ui/skin/styles.h"
#include "ui/skin/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMessageBox>
#include <QPalette>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyle>
#include <QtTest>

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// The answer FakePlatform gives to the dark-mode query; data rows carry it as an int and cast it
// back.
enum class SystemAnswer
{
    Dark,
    Light,
    None,
    Throws
};

// Stands in for the OS so the "system" choice can be steered.
class FakePlatform : public platform::PlatformServices
{
public:
    explicit FakePlatform(SystemAnswer answer) : m_answer(answer) {}
    // The other services are inert; only system_dark_mode matters to these tests.
    bool is_macos() const override { return false; }
    bool is_windows() const override { return false; }
    bool is_packaged_app() const override { return false; }
    QString executable_path() const override { return {}; }
    // Yields the three outcomes SkinManager must cope with: a yes/no answer, no answer (nullopt),
    // or an exception.
    std::optional<bool> system_dark_mode() override
    {
        switch (m_answer) {
        case SystemAnswer::Dark:
            return true;
        case SystemAnswer::Light:
            return false;
        case SystemAnswer::Throws:
            throw std::runtime_error("no answer");
        case SystemAnswer::None:
            break;
        }
        // None leaves the switch and reaches here, giving no answer.
        return std::nullopt;
    }
    bool open_path(const QString &) override { return false; }
    bool reveal_in_file_manager(const QString &) override { return false; }
    bool open_url(const QUrl &) override { return false; }

private:
    SystemAnswer m_answer;
};

// A token's value in the dark table, read from theme::colors so expectations never depend on the
// current skin.
QString dark(const char *token)
{
    return theme::colors(theme::DARK).value(QLatin1String(token));
}
// The light-table counterpart of dark().
QString light(const char *token)
{
    return theme::colors(theme::LIGHT).value(QLatin1String(token));
}

// Wraps a themed base and counts on_theme_changed calls in a caller-owned int, which must outlive
// the widget.
template <typename Base> class Probe : public Base
{
public:
    explicit Probe(int *calls, QWidget *parent = nullptr) : Base(parent), m_calls(calls) {}

protected:
    void on_theme_changed() override { ++*m_calls; }

private:
    int *m_calls;
};

// Collects style-sheet parse complaints while a sheet is applied.
QStringList g_messages;
// Installed only around applying a sheet in style_sheets_parse, so every message logged there
// counts as a complaint.
void collect(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    g_messages << msg;
}

} // namespace

class TestSkin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }
    void init()
    {
        config().clear();
        // Clears any FakePlatform left by the previous case, so it cannot answer for this one.
        platform::set_platform_services(nullptr);
        // Resets the palette that initial_theme tints, so one row's Window colour cannot leak into
        // the next.
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
    void cleanup() { platform::set_platform_services(nullptr); }

    void both_themes_define_every_token()
    {
        // Skin colours must be upper-case #RRGGBB, unlike the lower-case code-theme colours.
        static const QRegularExpression hex(QStringLiteral("^#[0-9A-F]{6}$"));
        // 69 tokens; removeDuplicates returns how many it dropped, so 0 means each token is listed
        // once.
        QCOMPARE(theme::color_tokens().size(), 69);
        QStringList unique = theme::color_tokens();
        QCOMPARE(unique.removeDuplicates(), 0);
        for (const QString &token : theme::color_tokens()) {
            // Every token must resolve in both tables; a missing token gives an empty value, which
            // fails the pattern.
            for (const QString &name : {theme::DARK, theme::LIGHT}) {
                const QString value = theme::colors(name).value(token);
                QVERIFY2(hex.match(value).hasMatch(), qPrintable(name + ' ' + token + ' ' + value));
            }
        }
        // Both tables having exactly 69 entries rules out extra keys not listed in color_tokens().
        QCOMPARE(theme::colors(theme::DARK).size(), 69);
        QCOMPARE(theme::colors(theme::LIGHT).size(), 69);
    }

    void initial_theme_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("system");
        QTest::addColumn<bool>("dark_palette");
        QTest::addColumn<QString>("expected");
        // Stored as ints because the column type is int; initial_theme casts them back to
        // SystemAnswer.
        const int d = int(SystemAnswer::Dark), l = int(SystemAnswer::Light);
        const int none = int(SystemAnswer::None), throws = int(SystemAnswer::Throws);
        // An explicit stored choice wins over both the system answer and the palette.
        QTest::newRow("light beats a dark system") << "light" << d << true << "light";
        QTest::newRow("dark beats a light system") << "dark" << l << false << "dark";
        QTest::newRow("system dark") << "system" << d << false << "dark";
        QTest::newRow("system light") << "system" << l << true << "light";
        // Stored values must match exactly: "purple" and "Dark" are not recognised and behave like
        // "system".
        QTest::newRow("unknown value asks the system") << "purple" << l << true << "light";
        QTest::newRow("capitalised value asks the system") << "Dark" << l << true << "light";
        // Where the platform gives no answer (Linux) the choice is dark, whatever the palette.
        QTest::newRow("no answer, dark palette") << "system" << none << true << "dark";
        QTest::newRow("no answer, light palette") << "system" << none << false << "dark";
        // A throwing query is caught and treated like no answer, giving dark.
        QTest::newRow("failing query, light palette") << "system" << throws << false << "dark";
        // An empty choice writes nothing, and a missing key behaves like "system".
        QTest::newRow("nothing stored means system") << "" << d << false << "dark";
    }
    void initial_theme()
    {
        QFETCH(QString, choice);
        QFETCH(int, system);
        QFETCH(bool, dark_palette);
        QFETCH(QString, expected);
        if (!choice.isEmpty())
            config().set_theme(choice);
        platform::set_platform_services(std::make_unique<FakePlatform>(SystemAnswer(system)));
        QPalette palette = QApplication::palette();
        // Set in every row so the no-answer rows show the palette is not consulted: both a dark
        // and a light Window give dark.
        palette.setColor(QPalette::Window,
                         dark_palette ? QColor(0x30, 0x30, 0x30) : QColor(0xF0, 0xF0, 0xF0));
        QApplication::setPalette(palette);

        SkinManager skin;
        QCOMPARE(skin.theme_name(), expected);
        // is_dark and is_light must be exact opposites for the two known themes.
        QCOMPARE(skin.is_dark(), expected == theme::DARK);
        QCOMPARE(skin.is_light(), expected == theme::LIGHT);
        // bg_primary differs between the tables, so it shows which table is live.
        QCOMPARE(skin.get_color(QStringLiteral("bg_primary")),
                 expected == theme::DARK ? QStringLiteral("#1E1E1E") : QStringLiteral("#FFFFFF"));
    }

    void lookups_and_fallbacks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("expected");
        QTest::newRow("colour") << "color"
                                << "editor_selection"
                                << "#264F78";
        // Any missing colour token, empty included, returns the same fallback colour.
        QTest::newRow("unknown colour") << "color"
                                        << "no_such_token"
                                        << "#FF00FF";
        QTest::newRow("empty colour") << "color"
                                      << ""
                                      << "#FF00FF";
        QTest::newRow("size") << "size"
                              << "zoom_panel_size"
                              << "180";
        // Each kind has its own fallback: unknown size 0, spacing 8, radius 4, font size 13.
        QTest::newRow("unknown size") << "size"
                                      << "no_such_size"
                                      << "0";
        QTest::newRow("spacing") << "spacing"
                                 << "xxl"
                                 << "24";
        QTest::newRow("unknown spacing") << "spacing"
                                         << "huge"
                                         << "8";
        QTest::newRow("radius") << "radius"
                                << "round"
                                << "9999";
        QTest::newRow("unknown radius") << "radius"
                                        << "oval"
                                        << "4";
        QTest::newRow("font size") << "font_size"
                                   << "title"
                                   << "14";
        QTest::newRow("unknown font size") << "font_size"
                                           << "headline"
                                           << "13";
        // A family comes back as one comma-separated list, with multi-word names in double quotes.
        QTest::newRow("family list")
            << "family"
            << "ui_small"
            << R"(-apple-system, BlinkMacSystemFont, "Segoe UI", sans-serif)";
        // An unknown family falls back to the monospace list, not to the UI list.
        QTest::newRow("unknown family") << "family"
                                        << "headline"
                                        << R"(Menlo, Monaco, Consolas, "SF Mono", monospace)";
    }
    void lookups_and_fallbacks()
    {
        QFETCH(QString, kind);
        QFETCH(QString, token);
        QFETCH(QString, expected);
        // Fixed to dark for every row; none of these lookups is checked under light.
        config().set_theme(QStringLiteral("dark"));
        SkinManager skin;
        QString got;
        // kind picks the accessor; numbers are turned into text so one string column serves all
        // kinds, and any other kind goes to get_font_family.
        if (kind == QLatin1String("color"))
            got = skin.get_color(token);
        else if (kind == QLatin1String("size"))
            got = QString::number(skin.get_size(token));
        else if (kind == QLatin1String("spacing"))
            got = QString::number(skin.get_spacing(token));
        else if (kind == QLatin1String("radius"))
            got = QString::number(skin.get_radius(token));
        else if (kind == QLatin1String("font_size"))
            got = QString::number(skin.get_font_size(token));
        else
            got = skin.get_font_family(token);
        QCOMPARE(got, expected);
    }

    void qcolor_matches_text()
    {
        config().set_theme(QStringLiteral("light"));
        SkinManager skin;
        // get_qcolor must agree with the text lookup, including the fallback colour for a missing
        // token.
        QCOMPARE(skin.get_qcolor(QStringLiteral("btn_run")), QColor(0x16, 0xA3, 0x4A));
        QCOMPARE(skin.get_qcolor(QStringLiteral("missing")), QColor(0xFF, 0x00, 0xFF));
    }

    void fonts_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QVariant>("stored_family");
        QTest::addColumn<QVariant>("stored_size");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("bold");
        // "(installed)": a fixed-pitch family this machine has, in place of one it lacks (the
        // default names a macOS font).
        QTest::newRow("code family this machine lacks")
            << "code" << QVariant("Menlo") << QVariant(14) << "(installed)" << 14 << false;
        QTest::newRow("code with another family")
            << "code" << QVariant("Fira Code") << QVariant(18) << "Fira Code" << 18 << false;
        QTest::newRow("code defaults")
            << "code" << QVariant() << QVariant() << "(installed)" << 12 << false;
        // A blank family and a non-numeric size are both ignored, giving an installed fixed-pitch
        // family at size 12.
        QTest::newRow("code with blank family and bad size")
            << "code" << QVariant("  ") << QVariant("big") << "(installed)" << 12 << false;
        // Size 0 is rejected and replaced by the default 12, while the family is kept.
        QTest::newRow("code with zero size")
            << "code" << QVariant("Hack") << QVariant(0) << "Hack" << 12 << false;
        // Only the code token reads Editor/font and Editor/fontSize; ui keeps its own family and
        // size 13.
        QTest::newRow("ui ignores the code settings")
            << "ui" << QVariant("Hack") << QVariant(20) << "-apple-system" << 13 << false;
        // title is bold at 14; ui_small is 11; any unknown token gets the ui font.
        QTest::newRow("title is bold")
            << "title" << QVariant() << QVariant() << "-apple-system" << 14 << true;
        QTest::newRow("ui_small") << "ui_small" << QVariant() << QVariant() << "-apple-system" << 11
                                  << false;
        QTest::newRow("unknown is ui")
            << "poster" << QVariant() << QVariant() << "-apple-system" << 13 << false;
    }
    void fonts()
    {
        QFETCH(QString, token);
        QFETCH(QVariant, stored_family);
        QFETCH(QVariant, stored_size);
        QFETCH(QString, family);
        QFETCH(int, size);
        QFETCH(bool, bold);
        // Invalid variants write nothing, so the defaults rows run with both keys missing.
        if (stored_family.isValid())
            config().set(QStringLiteral("Editor"), QStringLiteral("font"), stored_family);
        if (stored_size.isValid())
            config().set(QStringLiteral("Editor"), QStringLiteral("fontSize"), stored_size);
        SkinManager skin;
        const QFont font = skin.get_font(token);
        // The exact family depends on the machine, so any family the font database knows that is
        // fixed-pitch is accepted, then adopted for later checks.
        if (family == QLatin1String("(installed)")) {
            QVERIFY2(QFontDatabase::hasFamily(font.family()), qPrintable(font.family()));
            QVERIFY(QFontInfo(font).fixedPitch());
            family = font.family();
        }
        QCOMPARE(font.family(), family);
        QCOMPARE(font.pointSize(), size);
        QCOMPARE(font.bold(), bold);
        // The code family and size accessors must agree with get_font, including the substituted
        // family and the fallback size.
        if (token == QLatin1String("code")) {
            QCOMPARE(skin.get_font_family(QStringLiteral("code")), family);
            QCOMPARE(skin.get_font_size(QStringLiteral("code")), size);
        }
    }

    void split_families_strips_quotes()
    {
        // Entries are trimmed, single and double quotes are stripped, and the empty entry between
        // two commas is dropped, leaving three names.
        QCOMPARE(theme::split_families(QStringLiteral(R"( "SF Mono" , 'Menlo',, monospace )")),
                 (QStringList{QStringLiteral("SF Mono"), QStringLiteral("Menlo"),
                              QStringLiteral("monospace")}));
    }

    void switching_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("switches");
        QTest::newRow("dark to light") << "dark"
                                       << "light" << true;
        QTest::newRow("light to dark") << "light"
                                       << "dark" << true;
        // Setting the current theme again is a no-op: no signal and no listener call.
        QTest::newRow("same theme") << "dark"
                                    << "dark" << false;
        QTest::newRow("unknown name") << "dark"
                                      << "blue" << false;
        // Names are case-sensitive, so "Light" is rejected like any unknown name.
        QTest::newRow("wrong case") << "dark"
                                    << "Light" << false;
        QTest::newRow("empty name") << "light"
                                    << "" << false;
    }
    void switching()
    {
        QFETCH(QString, start);
        QFETCH(QString, target);
        QFETCH(bool, switches);
        config().set_theme(start);
        SkinManager skin;
        // The signal and a listener are watched side by side; both must fire exactly once on a
        // real switch and never otherwise.
        QSignalSpy spy(&skin, &SkinManager::theme_changed);
        int calls = 0;
        QString seen_in_listener;
        skin.add_listener(&calls, [&] {
            ++calls;
            seen_in_listener = skin.get_color(QStringLiteral("bg_primary"));
        });
        skin.set_theme(target);
        QCOMPARE(spy.count(), switches ? 1 : 0);
        QCOMPARE(calls, switches ? 1 : 0);
        // A rejected name leaves the starting theme in place.
        QCOMPARE(skin.theme_name(), switches ? target : start);
        if (switches) {
            // The signal's only checked argument is the new theme name.
            QCOMPARE(spy.at(0).at(0).toString(), target);
            // Listeners already see the new table.
            QCOMPARE(seen_in_listener, theme::colors(target).value(QStringLiteral("bg_primary")));
        }
        // The settings are the settings dialog's business.
        QCOMPARE(config().theme(), start);
    }

    void listeners_survive_failures_and_self_removal()
    {
        config().set_theme(QStringLiteral("dark"));
        SkinManager skin;
        QStringList order;
        int a = 0, b = 0, c = 0, d = 0;
        // Six adds under four keys plus null; the duplicate and null adds below test which
        // callbacks are kept.
        skin.add_listener(&a, [&] { order << "a"; });
        skin.add_listener(&b, [&] {
            order << "b";
            throw std::runtime_error("broken listener");
        });
        skin.add_listener(&c, [&] {
            order << "c";
            skin.remove_listener(&c);
            skin.remove_listener(&d); // d was due later in this round: it must not run
        });
        skin.add_listener(&d, [&] { order << "d"; });
        // Re-adding under keys a and b keeps the first callbacks, so "a-again" and "b-plain" never
        // run.
        skin.add_listener(&a, [&] { order << "a-again"; });
        skin.add_listener(&b, [&] { order << "b-plain"; });
        // A null key is not kept, so its callback never runs.
        skin.add_listener(nullptr, [&] { order << "null key"; });

        skin.set_theme(QStringLiteral("light"));
        // Round one: registration order, b's throw is caught, then c; d is skipped because c
        // removed it mid-round.
        QCOMPARE(order, (QStringList{"a", "b", "c"}));
        QVERIFY(!skin.has_listener(&c));
        QVERIFY(!skin.has_listener(&d));

        order.clear();
        skin.set_theme(QStringLiteral("dark"));
        // Round two: c and d are gone for good; a and b still run.
        QCOMPARE(order, (QStringList{"a", "b"}));

        order.clear();
        skin.remove_listener(&a);
        // Removing an absent key again is harmless.
        skin.remove_listener(&a);
        // notify_listeners runs the list without switching themes, so only b remains to run.
        skin.notify_listeners();
        QCOMPARE(order, (QStringList{"b"}));
    }

    void refresh_follows_the_settings()
    {
        config().set_theme(QStringLiteral("dark"));
        SkinManager skin;
        QSignalSpy spy(&skin, &SkinManager::theme_changed);
        // refresh rereads the stored choice; an unchanged dark emits nothing.
        skin.refresh();
        QCOMPARE(spy.count(), 0);
        config().set_theme(QStringLiteral("light"));
        skin.refresh();
        QCOMPARE(spy.count(), 1);
        QVERIFY(skin.is_light());
        // With "system" stored, refresh asks the platform again and switches to dark on its
        // answer.
        platform::set_platform_services(std::make_unique<FakePlatform>(SystemAnswer::Dark));
        config().set_theme(QStringLiteral("system"));
        skin.refresh();
        QCOMPARE(spy.count(), 2);
        QVERIFY(skin.is_dark());
    }

    void themed_bases_follow_and_unregister_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("widget") << 0;
        QTest::newRow("frame") << 1;
        QTest::newRow("dialog") << 2;
    }
    void themed_bases_follow_and_unregister()
    {
        QFETCH(int, kind);
        // The global set_theme drives skin_manager(), the skin that each themed base registers
        // with, keyed by its own address.
        set_theme(QStringLiteral("dark"));
        int calls = 0;
        QWidget *probe = nullptr;
        if (kind == 0)
            probe = new Probe<ThemedWidget>(&calls);
        else if (kind == 1)
            probe = new Probe<ThemedFrame>(&calls);
        else
            probe = new Probe<ThemedDialog>(&calls);
        QVERIFY(skin_manager().has_listener(probe));

        set_theme(QStringLiteral("light"));
        QCOMPARE(calls, 1);
        // A second set to the same theme makes no call.
        set_theme(QStringLiteral("light"));
        QCOMPARE(calls, 1);
        // The dialog base restyles itself on change, so its sheet now holds light colours.
        if (kind == 2)
            QVERIFY(probe->styleSheet().contains(light("bg_secondary")));

        // The address is kept only to look it up after deletion.
        const void *key = probe;
        delete probe;
        // Destroying the widget removes it from the listener list.
        QVERIFY(!skin_manager().has_listener(key));
        set_theme(QStringLiteral("dark")); // would touch freed memory if still listed
        QCOMPARE(calls, 1);
    }

    void themed_helpers_forward_to_the_skin()
    {
        set_theme(QStringLiteral("light"));
        ThemedFrame frame;
        QCOMPARE(frame.get_color(QStringLiteral("border")), light("border"));
        // With no argument get_spacing gives 8; "xl" gives 16.
        QCOMPARE(frame.get_spacing(), 8);
        QCOMPARE(frame.get_spacing(QStringLiteral("xl")), 16);
        QCOMPARE(frame.get_font(QStringLiteral("title")).bold(), true);
        QVERIFY(!frame.is_dark_mode());
        set_theme(QStringLiteral("dark"));
        QVERIFY(frame.is_dark_mode());
        QCOMPARE(frame.get_color(QStringLiteral("border")), dark("border"));
        // The free functions report the same global skin as the frame.
        QCOMPARE(is_dark_mode(), true);
        QCOMPARE(is_light_mode(), false);
    }

    void dialog_base_style_on_creation()
    {
        set_theme(QStringLiteral("dark"));
        ThemedDialog dialog;
        // A new dialog is styled when it is built, without waiting for a theme change.
        QVERIFY(dialog.styleSheet().contains(dark("bg_secondary")));
        QVERIFY(dialog.styleSheet().contains(dark("fg_primary")));
    }

    void style_sheets_follow_the_theme_data()
    {
        QTest::addColumn<QString>("builder");
        QTest::addColumn<QStringList>("tokens"); // tokens whose dark and light values differ
        QTest::newRow("global") << "global"
                                << QStringList{"fg_primary", "bg_secondary", "scrollbar_handle",
                                               "separator"};
        QTest::newRow("secondary button")
            << "secondary" << QStringList{"btn_secondary_bg", "btn_secondary_hover"};
        // An unknown variant builds the secondary style.
        QTest::newRow("unknown variant is secondary") << "fancy" << QStringList{"btn_secondary_bg"};
        QTest::newRow("primary button") << "primary" << QStringList{"bg_tertiary", "fg_disabled"};
        QTest::newRow("text button") << "text" << QStringList{"fg_primary", "bg_hover"};
        QTest::newRow("inputs") << "input" << QStringList{"bg_primary", "border", "bg_secondary"};
        QTest::newRow("scroll bars")
            << "scrollbar" << QStringList{"scrollbar_bg", "scrollbar_handle_hover"};
        QTest::newRow("menus") << "menu" << QStringList{"bg_secondary", "separator"};
        QTest::newRow("splitters") << "splitter" << QStringList{"bg_primary", "separator"};
        QTest::newRow("message box")
            << "messagebox" << QStringList{"bg_primary", "bg_tertiary", "bg_hover"};
    }
    void style_sheets_follow_the_theme()
    {
        QFETCH(QString, builder);
        QFETCH(QStringList, tokens);
        // Picks the builder by row name; any other name goes to get_button_style, which is how the
        // button variants, "fancy" included, are reached.
        const auto build = [&] {
            if (builder == QLatin1String("global"))
                return get_global_style();
            if (builder == QLatin1String("input"))
                return get_input_style();
            if (builder == QLatin1String("scrollbar"))
                return get_scrollbar_style();
            if (builder == QLatin1String("menu"))
                return get_menu_style();
            if (builder == QLatin1String("splitter"))
                return get_splitter_style();
            if (builder == QLatin1String("messagebox"))
                return get_messagebox_style();
            return get_button_style(builder);
        };
        // Dark, light, dark again: the return to dark shows a rebuilt sheet keeps no colour from
        // light.
        for (const QString &name : {theme::DARK, theme::LIGHT, theme::DARK}) {
            set_theme(name);
            const QString sheet = build();
            const QString other = name == theme::DARK ? theme::LIGHT : theme::DARK;
            for (const QString &token : tokens) {
                const QString mine = theme::colors(name).value(token);
                const QString theirs = theme::colors(other).value(token);
                // Each listed token must really differ between the tables, or finding it in the
                // sheet would prove nothing.
                QVERIFY2(mine != theirs, qPrintable(token));
                QVERIFY2(sheet.contains(mine), qPrintable(name + ' ' + token));
            }
            // Every colour in the sheet belongs to the current theme: nothing left from before.
            static const QRegularExpression color(QStringLiteral("#[0-9A-Fa-f]{6}"));
            // Every #RRGGBB in the sheet must be a value of the current table.
            const QStringList allowed = theme::colors(name).values();
            for (auto it = color.globalMatch(sheet); it.hasNext();) {
                const QString found = it.next().captured();
                QVERIFY2(allowed.contains(found), qPrintable(name + " sheet holds " + found));
            }
            // The fallback colour appearing in a sheet would mean a builder asked for a token that
            // does not exist.
            QVERIFY2(!sheet.contains(QStringLiteral("#FF00FF")), qPrintable(sheet));
            // No brace-wrapped word such as {bg_primary} may remain in the sheet.
            QVERIFY(!QRegularExpression(QStringLiteral(R"(\{[\w:]+\})")).match(sheet).hasMatch());
            // Braces must balance, a quick guard against broken rules.
            QCOMPARE(sheet.count(QLatin1Char('{')), sheet.count(QLatin1Char('}')));
        }
    }

    void style_sheets_parse_data()
    {
        QTest::addColumn<QString>("sheet");
        // Built when the data table is made; only the syntax is checked, not the colours.
        QTest::newRow("global") << get_global_style();
        QTest::newRow("primary") << get_button_style(QStringLiteral("primary"));
        QTest::newRow("text") << get_button_style(QStringLiteral("text"));
        QTest::newRow("messagebox") << get_messagebox_style();
    }
    void style_sheets_parse()
    {
        QFETCH(QString, sheet);
        QWidget widget;
        g_messages.clear();
        // The previous handler is restored straight after polishing, so only messages from this
        // parse are collected.
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        widget.setStyleSheet(sheet);
        // ensurePolished applies the sheet now, while the collecting handler is still installed.
        widget.ensurePolished();
        qInstallMessageHandler(previous);
        QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join('\n')));
    }

    void style_sheets_carry_sizes()
    {
        // Skin sizes appear as literal px values: 24px minimum heights, radius 4 for buttons and 2
        // for inputs.
        QVERIFY(get_button_style(QStringLiteral("primary"))
                    .contains(QStringLiteral("min-height: 24px")));
        // The default argument of get_button_style is used here.
        QVERIFY(get_button_style().contains(QStringLiteral("border-radius: 4px")));
        QVERIFY(get_input_style().contains(QStringLiteral("border-radius: 2px")));
        QVERIFY(get_input_style().contains(QStringLiteral("min-height: 24px")));
    }

    void messagebox_style_is_applied()
    {
        set_theme(QStringLiteral("light"));
        QMessageBox box;
        apply_messagebox_style(&box);
        // The box gets exactly the messagebox sheet.
        QCOMPARE(box.styleSheet(), get_messagebox_style());
        // Also called with null; the test only requires that this returns.
        apply_messagebox_style(nullptr);
    }
};

// QTEST_MAIN builds a full QApplication, which the widget, palette and style-sheet tests need.
QTEST_MAIN(TestSkin)
#include "test_skin.moc"
