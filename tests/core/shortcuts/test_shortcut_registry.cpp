/*
 * Tests the shortcut table and its helpers. It checks the declared table's size, per-scope counts,
 * unique ids, parsable keys and sample entries. It checks key lookup, where the mac key is
 * preferred when the platform is macOS, and conflict detection within one scope together with its
 * warning log. It also binds a table entry to QShortcut objects on a widget and presses the keys.
 * Platform detection is swapped through FakePlatformServices for one test.
 */
#include "../platform/fake_platform_services.h"
#include "common/test_support.h"
#include "core/platform/platform.h"
#include "core/shortcut_registry.h"

#include <QKeySequence>
#include <QRegularExpression>
#include <QSet>
#include <QShortcut>
#include <QWidget>
#include <QtTest>

// Lets ShortcutScope serve as a column type in the data-driven tests below.
Q_DECLARE_METATYPE(ShortcutScope)

namespace {

// Builds a table entry with description "d" for the conflict rows, which vary only key, id, scope
// and mac key.
ShortcutDef entry(const QString &key, const QString &id, ShortcutScope scope,
                  std::optional<QString> mac = std::nullopt)
{
    return ShortcutDef{key, id, QStringLiteral("d"), scope, std::move(mac)};
}

} // namespace

class TestShortcutRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    // Must stay the first test: it is the one that loads the table.
    void loading_the_declared_table_logs_no_conflict()
    {
        // Any warning containing the same conflict phrase that log_shortcut_conflicts writes fails
        // the test while the table loads. Validation of the loaded table must then return an empty
        // list.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("快捷键冲突")));
        QVERIFY(!all_shortcuts().isEmpty());
        QCOMPARE(validate_shortcuts(), QStringList());
    }

    void scope_counts_data()
    {
        QTest::addColumn<ShortcutScope>("scope");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("count");
        // The four counts, 27+20+49+3, add up to the 99 entries asserted by the next test. Each
        // scope also has a fixed string value.
        QTest::newRow("global") << ShortcutScope::GLOBAL << "global" << 27;
        QTest::newRow("editor") << ShortcutScope::EDITOR << "editor" << 20;
        QTest::newRow("image") << ShortcutScope::IMAGE_PANEL << "image" << 49;
        QTest::newRow("dialog") << ShortcutScope::DIALOG << "dialog" << 3;
    }
    void scope_counts()
    {
        QFETCH(ShortcutScope, scope);
        QFETCH(QString, value);
        QFETCH(int, count);
        QCOMPARE(scope_value(scope), value);
        // Every entry returned for a scope must carry that scope, and the count must be exact.
        const QList<ShortcutDef> defs = get_shortcuts_by_scope(scope);
        QCOMPARE(defs.size(), count);
        for (const ShortcutDef &d : defs)
            QCOMPARE(d.scope, scope);
    }

    void table_has_99_distinct_ids_with_parsable_keys()
    {
        const QList<ShortcutDef> defs = all_shortcuts();
        QCOMPARE(defs.size(), 99);
        QSet<QString> ids;
        // Ids must be unique and descriptions non-empty; a failure prints the offending id.
        for (const ShortcutDef &d : defs) {
            QVERIFY2(!ids.contains(d.action_id), qPrintable(d.action_id));
            ids.insert(d.action_id);
            QVERIFY2(!d.description.isEmpty(), qPrintable(d.action_id));
            QStringList keys{d.key};
            if (d.mac_key)
                keys.append(*d.mac_key);
            for (const QString &key : keys) {
                // Each key, and the mac key when present, must parse in PortableText form to
                // exactly one combination with a known key; a two-part sequence such as "Ctrl+A,
                // B" would fail the count.
                const QKeySequence seq(key, QKeySequence::PortableText);
                QVERIFY2(seq.count() == 1 && seq[0].key() != Qt::Key_unknown,
                         qPrintable(d.action_id + QStringLiteral(": ") + key));
            }
        }
        // Declaration order: the first and last entries of the table.
        QCOMPARE(defs.first().action_id, QStringLiteral("file.new"));
        QCOMPARE(defs.last().action_id, QStringLiteral("cursor.right_10"));
    }

    void entries_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("description");
        QTest::addColumn<ShortcutScope>("scope");
        // Single-letter aliases keep the rows short.
        const auto G = ShortcutScope::GLOBAL, E = ShortcutScope::EDITOR,
                   I = ShortcutScope::IMAGE_PANEL, D = ShortcutScope::DIALOG;
        // An empty mac column means the entry has no mac key; where one exists, it uses Meta in
        // place of Ctrl.
        QTest::newRow("save_as") << "file.save_as"
                                 << "Ctrl+Shift+S"
                                 << "Meta+Shift+S"
                                 << "另存为" << G;
        QTest::newRow("zoom_out") << "image.zoom_out"
                                  << "Ctrl+Alt+-"
                                  << ""
                                  << "缩小图片" << G;
        QTest::newRow("run alt") << "run.execute_alt"
                                 << "Alt+R"
                                 << ""
                                 << "运行脚本(Alt)" << G;
        QTest::newRow("comment") << "editor.toggle_comment"
                                 << "Ctrl+/"
                                 << "Meta+/"
                                 << "切换注释" << E;
        QTest::newRow("unfold") << "editor.unfold"
                                << "Ctrl+Shift+]"
                                << ""
                                << "展开当前块" << E;
        QTest::newRow("bookmark") << "bookmark.prev"
                                  << "Shift+F2"
                                  << ""
                                  << "上一个书签" << E;
        QTest::newRow("escape") << "dialog.close"
                                << "Escape"
                                << ""
                                << "关闭对话框" << D;
        // Image-panel entries use bare keys such as digits, letters and arrows; Shift and Ctrl
        // select the clear, goto and 10-pixel variants.
        QTest::newRow("pick 0") << "pick.reg_0"
                                << "0"
                                << ""
                                << "拾取到寄存器0" << I;
        QTest::newRow("pick 7") << "pick.reg_7"
                                << "7"
                                << ""
                                << "拾取到寄存器7" << I;
        QTest::newRow("clear 9") << "clear.reg_9"
                                 << "Shift+9"
                                 << ""
                                 << "清除寄存器9" << I;
        QTest::newRow("set x") << "region.set_x"
                               << "X"
                               << ""
                               << "设置区域X" << I;
        QTest::newRow("goto c") << "region.goto_c"
                                << "Shift+C"
                                << ""
                                << "跳转到区域C" << I;
        QTest::newRow("swap") << "region.swap_as_xc"
                              << "E"
                              << ""
                              << "交换A-S和X-C" << I;
        QTest::newRow("next") << "pick.next"
                              << "Return"
                              << ""
                              << "拾取到下一个" << I;
        QTest::newRow("left 1") << "cursor.left_1"
                                << "Left"
                                << ""
                                << "左移1像素" << I;
        QTest::newRow("down 10") << "cursor.down_10"
                                 << "Ctrl+Down"
                                 << ""
                                 << "下移10像素" << I;
    }
    void entries()
    {
        QFETCH(QString, id);
        QFETCH(QString, key);
        QFETCH(QString, mac);
        QFETCH(QString, description);
        QFETCH(ShortcutScope, scope);
        // Looks the entry up by id and compares every field with the row.
        const std::optional<ShortcutDef> d = get_shortcut(id);
        QVERIFY(d.has_value());
        QCOMPARE(d->action_id, id);
        QCOMPARE(d->key, key);
        // Presence of the mac key is compared first, and its value only when it is present.
        QCOMPARE(d->mac_key.has_value(), !mac.isEmpty());
        if (d->mac_key)
            QCOMPARE(*d->mac_key, mac);
        QCOMPARE(d->description, description);
        QCOMPARE(d->scope, scope);
    }

    void keys_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("mac_preferred");
        QTest::addColumn<QString>("other_preferred");
        // get_keys lists the key and then the mac key. get_key prefers the mac key when asked for
        // macOS and falls back to the plain key otherwise. Unknown and empty ids give an empty
        // list and an empty string.
        QTest::newRow("with mac key") << "file.new" << QStringList{"Ctrl+N", "Meta+N"} << "Meta+N"
                                      << "Ctrl+N";
        QTest::newRow("save") << "file.save" << QStringList{"Ctrl+S", "Meta+S"} << "Meta+S"
                              << "Ctrl+S";
        QTest::newRow("without mac key") << "edit.find" << QStringList{"Ctrl+F"} << "Ctrl+F"
                                         << "Ctrl+F";
        QTest::newRow("undo") << "edit.undo" << QStringList{"Ctrl+Z"} << "Ctrl+Z"
                              << "Ctrl+Z";
        QTest::newRow("unknown") << "no.such" << QStringList{} << ""
                                 << "";
        QTest::newRow("empty id") << "" << QStringList{} << ""
                                  << "";
    }
    void keys()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, keys);
        QFETCH(QString, mac_preferred);
        QFETCH(QString, other_preferred);
        QCOMPARE(get_keys(id), keys);
        QCOMPARE(get_key(id, true), mac_preferred);
        QCOMPARE(get_key(id, false), other_preferred);
        // Without the flag, get_key chooses by is_macos, so this check holds on any host.
        QCOMPARE(get_key(id), is_macos() ? mac_preferred : other_preferred);
    }

    void default_key_follows_the_platform_data()
    {
        QTest::addColumn<bool>("macos");
        QTest::addColumn<QString>("save_key");
        QTest::newRow("macos") << true << "Meta+S";
        QTest::newRow("elsewhere") << false << "Ctrl+S";
    }
    void default_key_follows_the_platform()
    {
        QFETCH(bool, macos);
        QFETCH(QString, save_key);
        // The fake reports macOS or not. file.save then resolves to Meta+S or Ctrl+S, while
        // edit.undo, which has no mac key, is Ctrl+Z either way.
        auto fake = std::make_unique<FakePlatformServices>();
        fake->macos = macos;
        platform::set_platform_services(std::move(fake));
        QCOMPARE(is_macos(), macos);
        QCOMPARE(get_key(QStringLiteral("file.save")), save_key);
        QCOMPARE(get_key(QStringLiteral("edit.undo")), QStringLiteral("Ctrl+Z"));
        platform::set_platform_services(nullptr);
    }

    void conflicts_data()
    {
        QTest::addColumn<QList<ShortcutDef>>("defs");
        QTest::addColumn<QStringList>("expected");
        const auto G = ShortcutScope::GLOBAL, E = ShortcutScope::EDITOR,
                   I = ShortcutScope::IMAGE_PANEL;
        QTest::newRow("none") << QList<ShortcutDef>{entry("Ctrl+N", "a", G),
                                                    entry("Ctrl+O", "b", G)}
                              << QStringList{};
        // Equal keys in different scopes do not conflict.
        QTest::newRow("same key, other scopes")
            << QList<ShortcutDef>{entry("Ctrl+N", "a", G), entry("Ctrl+N", "b", E)}
            << QStringList{};
        // A conflict line names the scope value, the key, and every id sharing the key in table
        // order: a and c, but not b.
        QTest::newRow("same key, one scope")
            << QList<ShortcutDef>{entry("Ctrl+N", "a", G), entry("Ctrl+O", "b", G),
                                  entry("Ctrl+N", "c", G)}
            << QStringList{"[global] Ctrl+N: a, c"};
        // A mac key counts as a key of its entry, so a's Meta+N collides with b's Meta+N.
        QTest::newRow("mac key against key")
            << QList<ShortcutDef>{entry("Ctrl+N", "a", E, QStringLiteral("Meta+N")),
                                  entry("Meta+N", "b", E)}
            << QStringList{"[editor] Meta+N: a, b"};
        // An entry whose mac key equals its own key does not conflict with itself.
        QTest::newRow("own mac key equal to key")
            << QList<ShortcutDef>{entry("F", "a", I, QStringLiteral("F"))} << QStringList{};
        // All ids on one key share one line. Lines come out global before image even though the
        // image entry is declared first.
        QTest::newRow("three ids, two scopes, scope order")
            << QList<ShortcutDef>{entry("Z", "img1", I), entry("Ctrl+Z", "g1", G),
                                  entry("Z", "img2", I), entry("Ctrl+Z", "g2", G),
                                  entry("Z", "img3", I)}
            << QStringList{"[global] Ctrl+Z: g1, g2", "[image] Z: img1, img2, img3"};
        // Keys are compared as strings, so a difference in case is not a conflict.
        QTest::newRow("keys compared as written")
            << QList<ShortcutDef>{entry("Ctrl+N", "a", G), entry("ctrl+n", "b", G)}
            << QStringList{};
    }
    void conflicts()
    {
        QFETCH(QList<ShortcutDef>, defs);
        QFETCH(QStringList, expected);
        // The result must match exactly, in both line text and line order.
        QCOMPARE(find_shortcut_conflicts(defs), expected);
    }

    void conflicts_are_logged_as_warnings()
    {
        const QStringList conflicts{QStringLiteral("[global] Ctrl+Z: g1, g2"),
                                    QStringLiteral("[image] Z: a, b")};
        // Exactly these three warnings are expected: a header with the count, then one indented
        // line per conflict.
        QTest::ignoreMessage(QtWarningMsg, "发现 2 个快捷键冲突:");
        QTest::ignoreMessage(QtWarningMsg, "  - [global] Ctrl+Z: g1, g2");
        QTest::ignoreMessage(QtWarningMsg, "  - [image] Z: a, b");
        log_shortcut_conflicts(conflicts);
        // From here any warning fails the test, so an empty list must log nothing.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        log_shortcut_conflicts({});
    }

    void bind_makes_one_shortcut_per_key_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("window_wide");
        QTest::addColumn<QList<int>>("presses"); // key | modifiers, one per declared key
        // Each press is stored as an int combining key and modifiers; file.new declares Ctrl+N and
        // Meta+N, so two shortcuts are expected.
        QTest::newRow("two keys, widget")
            << "file.new" << false
            << QList<int>{(Qt::ControlModifier | Qt::Key_N).toCombined(),
                          (Qt::MetaModifier | Qt::Key_N).toCombined()};
        QTest::newRow("one key, window") << "run.execute" << true << QList<int>{int(Qt::Key_F5)};
        QTest::newRow("digit key") << "pick.reg_3" << false << QList<int>{int(Qt::Key_3)};
    }
    void bind_makes_one_shortcut_per_key()
    {
        QFETCH(QString, id);
        QFETCH(bool, window_wide);
        QFETCH(QList<int>, presses);

        // Key clicks reach a shortcut only once the window is shown and active and the target has
        // focus; QTRY_VERIFY waits for focus to arrive.
        QWidget window;
        auto *target = new QWidget(&window);
        target->setFocusPolicy(Qt::StrongFocus);
        window.resize(200, 100);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());

        int calls = 0;
        // The window-wide binding must give window-context shortcuts and the plain binding
        // widget-context ones. Either way there is one per declared key, parented to the target
        // and in the order get_keys returns.
        const QList<QShortcut *> made =
            window_wide ? bind_shortcut_global(target, id, [&calls] { ++calls; })
                        : bind_shortcut(target, id, [&calls] { ++calls; });
        QCOMPARE(made.size(), get_keys(id).size());
        QCOMPARE(made.size(), presses.size());
        for (qsizetype i = 0; i < made.size(); ++i) {
            QCOMPARE(made[i]->parent(), target);
            QCOMPARE(made[i]->context(), window_wide ? Qt::WindowShortcut : Qt::WidgetShortcut);
            QCOMPARE(made[i]->key(), QKeySequence(get_keys(id)[i], QKeySequence::PortableText));
        }

        // Each declared key pressed on the target must run the callback exactly once more.
        for (qsizetype i = 0; i < presses.size(); ++i) {
            const QKeyCombination combo = QKeyCombination::fromCombined(presses[i]);
            QTest::keyClick(target, combo.key(), combo.keyboardModifiers());
            QCOMPARE(calls, int(i + 1));
        }
        // A key of no entry runs nothing.
        QTest::keyClick(target, Qt::Key_Q, Qt::AltModifier);
        QCOMPARE(calls, int(presses.size()));
    }

    void widget_shortcut_needs_focus()
    {
        QWidget window;
        auto *target = new QWidget(&window);
        auto *other = new QWidget(&window);
        target->setFocusPolicy(Qt::StrongFocus);
        other->setFocusPolicy(Qt::StrongFocus);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Focus starts on the sibling, so the widget-context Ctrl+F bound to the target must not
        // fire. Once the target has focus it fires once.
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        int calls = 0;
        QCOMPARE(bind_shortcut(target, QStringLiteral("edit.find"), [&calls] { ++calls; }).size(),
                 1);
        QTest::keyClick(other, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(calls, 0);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        QTest::keyClick(target, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(calls, 1);
    }

    void unknown_id_binds_nothing()
    {
        QWidget widget;
        int calls = 0;
        // An unknown id, an empty id and a null widget all return empty lists. No QShortcut child
        // is created and the callback never runs.
        QVERIFY(bind_shortcut(&widget, QStringLiteral("no.such.action"), [&calls] {
                    ++calls;
                }).isEmpty());
        QVERIFY(bind_shortcut_global(&widget, QString(), [&calls] { ++calls; }).isEmpty());
        QVERIFY(widget.findChildren<QShortcut *>().isEmpty());
        QVERIFY(
            bind_shortcut(nullptr, QStringLiteral("file.new"), [&calls] { ++calls; }).isEmpty());
        QCOMPARE(calls, 0);
    }
};

QTEST_MAIN(TestShortcutRegistry)
#include "test_shortcut_registry.moc"
