/*
 * Checks the manager for code-editor colour themes. It covers the built-in theme table and how it
 * splits into dark and light themes. It covers which theme a new manager starts from, given the
 * stored Editor/code_theme value. It checks how set_theme saves a choice and notifies listeners,
 * how role names map to colours, and how register_theme replaces or appends themes. init() clears
 * the config before every case, so each CodeThemeManager starts from empty settings unless the
 * test first stores a value.
 */
#include "common/test_support.h"
#include "core/config.h"
#include "ui/skin/code_themes.h"

#include <QRegularExpression>
#include <QtTest>

#include <stdexcept>

namespace {

// Collects each theme's internal name in list order, so whole lists, order included, can be
// compared in one QCOMPARE.
QStringList names(const QList<CodeTheme> &themes)
{
    QStringList out;
    for (const CodeTheme &t : themes)
        out << t.name;
    return out;
}

// Same as names() but with the human-readable display_name, which the UI-facing checks compare
// against.
QStringList display_names(const QList<CodeTheme> &themes)
{
    QStringList out;
    for (const CodeTheme &t : themes)
        out << t.display_name;
    return out;
}

// Reads the saved choice straight from the config; an empty result means nothing has been stored
// yet.
QString stored_theme()
{
    return config().get_string(QStringLiteral("Editor"), QStringLiteral("code_theme"));
}

} // namespace

class TestCodeThemes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }
    // Runs before every test function and every data row, so a theme stored by one case cannot
    // decide the starting theme of the next.
    void init() { config().clear(); }

    void builtins_are_complete_and_well_formed()
    {
        // Built-in colours must be lower-case #rrggbb; an upper-case or three-digit value fails
        // this pattern.
        static const QRegularExpression hex(QStringLiteral("^#[0-9a-f]{6}$"));
        CodeThemeManager manager;
        const QList<CodeTheme> all = manager.themes();
        // Thirteen built-ins: the slices below require the first eight to be dark and the last
        // five light.
        QCOMPARE(all.size(), 13);
        QStringList seen;
        for (const CodeTheme &t : all) {
            // Internal names must be unique; the failure message carries the repeated name.
            QVERIFY2(!seen.contains(t.name), qPrintable(t.name));
            seen << t.name;
            QVERIFY(!t.display_name.isEmpty());
            // Every mandatory role must hold a full hex colour; the message names the theme and
            // the offending value.
            for (const QString &c : {t.background, t.foreground, t.line_highlight, t.selection,
                                     t.line_number_fg, t.line_number_bg, t.comment, t.keyword,
                                     t.string, t.number, t.operator_, t.function, t.identifier})
                QVERIFY2(hex.match(c).hasMatch(), qPrintable(t.name + ' ' + c));
            // The optional roles are unset in every built-in, so lookups for them fall back (see
            // the one_dark class_name row).
            QVERIFY(!t.class_name && !t.constant && !t.builtin);
        }
        QCOMPARE(names(manager.dark_themes()),
                 (QStringList{"default_dark", "monokai", "dracula", "one_dark", "solarized_dark",
                              "github_dark", "nord", "gruvbox_dark"}));
        // themes() is ordered dark first, and both filters keep that order: first eight equal
        // dark_themes(), the rest equal light_themes().
        QCOMPARE(names(all).mid(0, 8), names(manager.dark_themes()));
        QCOMPARE(names(all).mid(8), names(manager.light_themes()));
    }

    void themes_for_ui()
    {
        CodeThemeManager manager;
        // The light list offered to the UI, in this exact order; passing true must give exactly
        // the dark list.
        QCOMPARE(display_names(manager.get_themes_for_ui(false)),
                 (QStringList{"Default Light", "GitHub Light", "Solarized Light", "One Light",
                              "Gruvbox Light"}));
        QCOMPARE(names(manager.get_themes_for_ui(true)), names(manager.dark_themes()));
        // No dark theme may leak into the light list.
        for (const CodeTheme &t : manager.get_themes_for_ui(false))
            QVERIFY(!t.is_dark);
    }

    void start_from_settings_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");
        // The invalid QVariant makes the test skip writing, so this row really has the key
        // missing.
        QTest::newRow("nothing stored") << QVariant() << "Default Dark";
        QTest::newRow("nord") << QVariant("nord") << "Nord";
        QTest::newRow("a light one") << QVariant("solarized_light") << "Solarized Light";
        QTest::newRow("unknown name") << QVariant("vaporwave") << "Default Dark";
        // Lookup goes by internal name only, so the display name "Nord" is not accepted and the
        // default is used.
        QTest::newRow("display name is not a name") << QVariant("Nord") << "Default Dark";
        QTest::newRow("empty") << QVariant("") << "Default Dark";
        // A stored number matches no name either, so the default is used.
        QTest::newRow("a number") << QVariant(7) << "Default Dark";
    }
    void start_from_settings()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        // Only valid variants are written; an empty string is still written, so the "empty" row
        // differs from "nothing stored".
        if (stored.isValid())
            config().set(QStringLiteral("Editor"), QStringLiteral("code_theme"), stored);
        CodeThemeManager manager;
        // Compared by display name: stored "nord" must give "Nord", and every rejected value gives
        // "Default Dark".
        QCOMPARE(manager.current_theme().display_name, expected);
    }

    void set_theme_stores_and_tells()
    {
        CodeThemeManager manager;
        int calls = 0;
        QString seen;
        // Keyed by &calls; reading keyword() inside the callback proves the new theme is already
        // current when listeners run.
        manager.add_listener(&calls, [&] {
            ++calls;
            seen = manager.keyword();
        });

        // A failed switch is silent: no listener call, the current theme stays default_dark and
        // nothing is written to the settings.
        QVERIFY(!manager.set_theme(QStringLiteral("no_such_theme")));
        QCOMPARE(calls, 0);
        QCOMPARE(manager.current_theme().name, QStringLiteral("default_dark"));
        QVERIFY(stored_theme().isEmpty());

        QVERIFY(manager.set_theme(QStringLiteral("monokai")));
        QCOMPARE(calls, 1);
        QCOMPARE(seen, QStringLiteral("#f92672"));
        // Flushed: a fresh read from disk sees it, and so does a new manager.
        config().reopen();
        QCOMPARE(stored_theme(), QStringLiteral("monokai"));
        // A temporary manager built after the reopen must start from the saved monokai.
        QCOMPARE(CodeThemeManager().current_theme().name, QStringLiteral("monokai"));
    }

    void code_colors_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("expected");
        QTest::newRow("monokai keyword") << "monokai"
                                         << "keyword"
                                         << "#f92672";
        // An unrecognised role name still yields a colour rather than an empty string.
        QTest::newRow("monokai unknown role") << "monokai"
                                              << "sparkle"
                                              << "#f8f8f2";
        QTest::newRow("dracula operator") << "dracula"
                                          << "operator"
                                          << "#ff79c6";
        QTest::newRow("nord line numbers") << "nord"
                                           << "line_number_fg"
                                           << "#7b88a1";
        // one_dark leaves class_name unset, so the lookup returns the foreground value.
        QTest::newRow("unset class_name is foreground") << "one_dark"
                                                        << "class_name"
                                                        << "#abb2bf";
        QTest::newRow("gruvbox light identifier") << "gruvbox_light"
                                                  << "identifier"
                                                  << "#076678";
        QTest::newRow("github dark function") << "github_dark"
                                              << "function"
                                              << "#d2a8ff";
        // An empty role is treated like an unknown one and still yields a colour.
        QTest::newRow("empty role") << "default_light"
                                    << ""
                                    << "#333333";
    }
    void code_colors()
    {
        QFETCH(QString, theme);
        QFETCH(QString, role);
        QFETCH(QString, expected);
        CodeThemeManager manager;
        // set_theme must succeed for every row, or the colour would be checked against the
        // previous theme.
        QVERIFY(manager.set_theme(theme));
        QCOMPARE(manager.get_code_color(role), expected);
    }

    void role_accessors_follow_the_current_theme()
    {
        CodeThemeManager manager;
        QVERIFY(manager.set_theme(QStringLiteral("solarized_dark")));
        // The table entry is copied as the reference; get_theme dereferences like a pointer and is
        // false for a missing name, as checked at the end.
        const CodeTheme t = *manager.get_theme(QStringLiteral("solarized_dark"));
        QCOMPARE(manager.background(), QStringLiteral("#002b36"));
        QCOMPARE(manager.string(), QStringLiteral("#2aa198"));
        QCOMPARE(manager.number(), QStringLiteral("#d33682"));
        QCOMPARE(manager.identifier(), QStringLiteral("#b58900"));
        // These accessors are compared with the table entry rather than literals, so only the
        // accessor-to-field mapping is under test.
        const QList<std::pair<QString, QString>> pairs{
            {manager.foreground(), t.foreground}, {manager.line_highlight(), t.line_highlight},
            {manager.selection(), t.selection},   {manager.comment(), t.comment},
            {manager.keyword(), t.keyword},       {manager.operator_(), t.operator_},
            {manager.function(), t.function},
        };
        for (const auto &[got, want] : pairs)
            QCOMPARE(got, want);
        QVERIFY(!manager.get_theme(QStringLiteral("missing")));
    }

    void register_replaces_in_place()
    {
        CodeThemeManager manager;
        // Starts from a copy of nord, so only keyword and class_name differ from the built-in.
        CodeTheme custom = *manager.get_theme(QStringLiteral("nord"));
        custom.keyword = QStringLiteral("#123456");
        custom.class_name = QStringLiteral("#abcdef");
        // nord is made current before re-registration, to show the replacement takes effect
        // without another set_theme call.
        QVERIFY(manager.set_theme(QStringLiteral("nord")));
        manager.register_theme(custom);
        // A known name is replaced in place: the count stays 13 and nord keeps index 6.
        QCOMPARE(manager.themes().size(), 13);
        QCOMPARE(names(manager.themes()).indexOf(QStringLiteral("nord")), 6);
        QCOMPARE(manager.keyword(), QStringLiteral("#123456"));
        // The class_name that is now set is returned directly instead of the fallback.
        QCOMPARE(manager.get_code_color(QStringLiteral("class_name")), QStringLiteral("#abcdef"));

        CodeTheme extra = custom;
        // A new name is appended: last in themes() and, being light, last in light_themes().
        extra.name = QStringLiteral("paper");
        extra.is_dark = false;
        manager.register_theme(extra);
        QCOMPARE(names(manager.themes()).last(), QStringLiteral("paper"));
        QCOMPARE(names(manager.light_themes()).last(), QStringLiteral("paper"));
        // Registration itself never touches the settings; only choosing a theme does.
        QCOMPARE(stored_theme(), QStringLiteral("nord"));
        QVERIFY(manager.set_theme(QStringLiteral("paper")));
        // Choosing the registered theme is what saves it.
        QCOMPARE(stored_theme(), QStringLiteral("paper"));
    }

    void listeners_survive_failures_and_self_removal()
    {
        CodeThemeManager manager;
        QStringList order;
        int a = 0, b = 0, c = 0, d = 0;
        // a removes itself during round one; it still runs that round but not the next.
        manager.add_listener(&a, [&] {
            order << "a";
            manager.remove_listener(&a);
        });
        manager.add_listener(&b, [&] {
            order << "b";
            throw std::runtime_error("broken listener");
        });
        manager.add_listener(&c, [&] { order << "c"; });
        // A second callback under an existing key is not added: "c-again" never appears.
        manager.add_listener(&c, [&] { order << "c-again"; });
        manager.add_listener(&d, [&] {
            order << "d";
            // A non-std exception is caught too; d's int throw neither stops the round nor makes
            // set_theme fail.
            throw 42;
        });
        QVERIFY(manager.set_theme(QStringLiteral("dracula")));
        // Listeners run in registration order, and every one runs even though b and d throw.
        QCOMPARE(order, (QStringList{"a", "b", "c", "d"}));
        order.clear();
        QVERIFY(manager.set_theme(QStringLiteral("nord")));
        // Round two: a is gone, and the rest still run, throwing ones included.
        QCOMPARE(order, (QStringList{"b", "c", "d"}));
        QVERIFY(!manager.has_listener(&a));
    }
};

// Only settings and plain data are involved, so a core application without GUI is enough.
QTEST_GUILESS_MAIN(TestCodeThemes)
#include "test_code_themes.moc"
