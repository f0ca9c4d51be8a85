/*
 * Checks ColorRegisterManager, a row of base registers (ten unless the constructor is given a
 * count) followed by a growing list of extra registers, all addressed by one index where extras
 * start at get_count(). Registers hold shared PosColor pointers. Picks fill an undefined base
 * register before appending extras, and clearing an extra removes it and shifts later ones down. A
 * last-pick index, per-base mark flags and a master flag feed the visible list. The tests drive
 * these calls in sequence and identify stored points by their x values.
 */
#include "common/test_support.h"
#include "data/color_register_manager.h"

#include <QtTest>

namespace {

// Builds a record from key/value pairs with Latin-1 keys, the shape that reload_pos_colors takes.
QVariantMap rec(std::initializer_list<std::pair<const char *, QVariant>> entries)
{
    QVariantMap m;
    for (const auto &[k, v] : entries) {
        m.insert(QString::fromLatin1(k), v);
    }
    return m;
}

// Picks one point into each base register in order, point i at (i, i) with colour i * 0x100, so
// each base holds a distinct point and the next pick becomes an extra.
void fill_base(ColorRegisterManager &store)
{
    for (int i = 0; i < store.get_count(); ++i) {
        store.pick_to_next(i, i, 0x000100 * i);
    }
}

// Reduces points to their x values, which the tests use to tell points apart.
QList<int> xs(const QList<PosColorPtr> &list)
{
    QList<int> out;
    for (const auto &p : list) {
        out.append(p->x);
    }
    return out;
}

} // namespace

class TestColorRegisterManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void fresh_store()
    {
        const ColorRegisterManager store;
        // Total counts base plus extra registers, while valid counts only defined points, so ten
        // undefined bases give 0.
        QCOMPARE(store.get_count(), 10);
        QCOMPARE(store.get_total_count(), 10);
        QCOMPARE(store.get_valid_count(), 0);
        QCOMPARE(store.last_pick(), -1);
        QVERIFY(!store.mark_master());
        for (int i = 0; i < 10; ++i) {
            QVERIFY(store.get_register(i)->isUndef());
            QVERIFY(store.is_mark_visible(i));
        }
    }

    void pick_to_next_fills_base_then_extras()
    {
        ColorRegisterManager store;
        for (int i = 0; i < 13; ++i) {
            // Index i comes back for each pick: the first ten fill the base, the next three become
            // extras at 10, 11 and 12, and the total stays ten until an extra exists.
            QCOMPARE(store.pick_to_next(100 + i, i, 0xABCDEF), i);
            QCOMPARE(store.last_pick(), i);
            QCOMPARE(store.get_total_count(), std::max(10, i + 1));
        }
        QCOMPARE(store.get_register(11)->as_tuple(), std::make_tuple(111, 11, 0xABCDEF));
        QCOMPARE(store.get_extra_list().size(), qsizetype(3));
    }

    void pick_to_next_reuses_a_cleared_base_register()
    {
        ColorRegisterManager store;
        fill_base(store);
        // One extra already sits at index 10 before the base gap is made.
        store.pick_to_next(50, 50, 1);
        store.clear_register(3);
        // The freed base slot wins over appending another extra.
        QCOMPARE(store.pick_to_next(7, 7, 7), 3);
        QCOMPARE(store.get_register(3)->x, 7);
        QCOMPARE(store.get_extra_list().size(), qsizetype(1));
    }

    void extra_limit_drops_the_oldest()
    {
        ColorRegisterManager store;
        fill_base(store);
        // The numbers below hold for a limit of 1000: the last pick within the limit lands at 10 +
        // 999 = 1009.
        const int limit = ColorRegisterManager::MAX_EXTRA_REGISTERS;
        for (int k = 0; k < limit; ++k) {
            QCOMPARE(store.pick_to_next(1000 + k, 0, 0), 10 + k);
        }
        // Once the list is full, the oldest extra (x 1000) is dropped and the new point appended,
        // so it still lands at 1009 and the total stays 1010.
        QCOMPARE(store.pick_to_next(5000, 0, 0), 1009);
        QCOMPARE(store.last_pick(), 1009);
        QCOMPARE(store.get_total_count(), 1010);
        QCOMPARE(store.get_register(10)->x, 1001); // old extra 0 (x 1000) is gone
        QCOMPARE(store.get_register(1009)->x, 5000);

        // add_extra keeps the same limit: x 1001 goes now, leaving x 1002 first.
        QCOMPARE(store.add_extra(PosColor::from_xy_rgb(6000, 0, 0)), 1009);
        QCOMPARE(store.get_register(10)->x, 1002);
        QCOMPARE(store.get_total_count(), 1010);
    }

    void direct_extra_edits_are_not_limited()
    {
        ColorRegisterManager store;
        for (int k = 0; k < 1005; ++k) {
            // extra_registers hands out the list itself, so appends, replacements and removals
            // made through it bypass the limit and show through get_register at once.
            store.extra_registers().append(std::make_shared<PosColor>(k, 0, 0, 0, 0));
        }
        // 10 base registers plus 1005 extras, past the limit that picks keep.
        QCOMPARE(store.get_total_count(), 1015);
        store.extra_registers()[0] = std::make_shared<PosColor>(-5, 0, 0, 0, 0);
        QCOMPARE(store.get_register(10)->x, -5);
        store.extra_registers().removeAt(0);
        QCOMPARE(store.get_register(10)->x, 1);
    }

    void clearing_an_extra_moves_later_ones_down()
    {
        ColorRegisterManager store;
        fill_base(store);
        store.pick_to_next(100, 0, 0); // p
        store.pick_to_next(200, 0, 0); // q
        // Clearing an extra removes it rather than leaving an undefined slot, so q moves from
        // index 11 to 10.
        store.clear_register(10);
        QCOMPARE(xs(store.get_extra_list()), QList<int>{200});
        QCOMPARE(store.get_register(10)->x, 200);
    }

    void clear_base_drops_labels()
    {
        ColorRegisterManager store;
        // Text and label are set through the store after the pick; clearing must drop them along
        // with the point.
        store.pick_to_register(2, 1, 1, 0xFF);
        store.set_register_text(2, QStringLiteral("a"));
        store.set_color_label(2, 0x00FF00);
        store.clear_register(2);
        QVERIFY(store.get_register(2)->isUndef());
        QVERIFY(store.get_register_text(2).isEmpty());
        QVERIFY(!store.get_color_label(2).has_value());
    }

    void clear_last_pick_clears_only_once()
    {
        ColorRegisterManager store;
        store.pick_to_next(1, 1, 1);
        store.pick_to_next(2, 2, 2);
        // The second pick went to register 1, so that register is cleared and the last pick resets
        // to -1.
        store.clear_last_pick();
        QVERIFY(store.get_register(1)->isUndef());
        QCOMPARE(store.last_pick(), -1);
        // With no last pick the second call changes nothing, and register 0 keeps its point.
        store.clear_last_pick();
        QCOMPARE(store.get_register(0)->x, 1);
        QCOMPARE(store.get_valid_count(), 1);
    }

    void last_pick_is_not_adjusted_when_extras_move()
    {
        ColorRegisterManager store;
        fill_base(store);
        store.pick_to_next(100, 0, 0);
        store.pick_to_next(200, 0, 0); // last pick 11
        store.clear_register(10);      // 200 moves to index 10; index 11 is past the end
        // The stale index 11 points past the end, so nothing is cleared, x 200 survives at index
        // 10, and the last pick still resets.
        store.clear_last_pick();
        QCOMPARE(xs(store.get_extra_list()), QList<int>{200});
        QCOMPARE(store.last_pick(), -1);
    }

    void clear_all_keeps_marks_and_master()
    {
        ColorRegisterManager store;
        fill_base(store);
        store.pick_to_next(1, 1, 1);
        store.set_mark_visible(4, false);
        store.set_mark_master(true);
        // clear_all empties the registers and drops the extras, but mark visibility and the master
        // flag survive it.
        store.clear_all();
        QCOMPARE(store.get_valid_count(), 0);
        QCOMPARE(store.get_total_count(), 10);
        QCOMPARE(store.last_pick(), -1);
        QVERIFY(!store.is_mark_visible(4));
        QVERIFY(store.mark_master());
    }

    void lists()
    {
        ColorRegisterManager store;
        store.pick_to_register(1, 11, 0, 0);
        store.pick_to_register(4, 44, 0, 0);
        store.add_extra(PosColor()); // extras are listed even when undefined
        store.add_extra(PosColor::from_xy_rgb(77, 0, 0));
        // The raw list is every register in index order, with undefined base registers showing x
        // -1.
        QCOMPARE(xs(store.get_raw_list()),
                 (QList<int>{-1, 11, -1, -1, 44, -1, -1, -1, -1, -1, -1, 77}));
        // The valid list skips undefined base registers only, so the undefined extra appears as -1
        // between 44 and 77 and the count is 4.
        QCOMPARE(xs(store.get_valid_list()), (QList<int>{11, 44, -1, 77}));
        QCOMPARE(store.get_valid_count(), 4);
    }

    void points_are_shared_with_callers()
    {
        ColorRegisterManager store;
        store.pick_to_register(0, 1, 1, 0x111111);
        store.add_extra(PosColor::from_xy_rgb(2, 2, 0x222222));

        // get_register returns the stored pointer, so writes through it change the store.
        store.get_register(0)->text = QStringLiteral("first");
        QCOMPARE(store.get_register_text(0), QStringLiteral("first"));
        // Index 1 of the valid list is the extra, since only base 0 is defined before it.
        store.get_valid_list()[1]->setRGB(0x333333);
        QCOMPARE(store.get_register(10)->getRGB(), 0x333333);
        store.get_raw_list()[0]->setXY(9, 9);
        QCOMPARE(store.get_register(0)->x, 9);

        // A new pick stores a new point: the old labels do not survive.
        store.set_color_label(0, 0x123456);
        store.pick_to_register(0, 5, 5, 0);
        QVERIFY(store.get_register(0)->text.isEmpty());
        QVERIFY(!store.get_color_label(0).has_value());

        // Out of range hands out a point that is not stored.
        store.get_register(50)->setXY(1, 1);
        QVERIFY(store.get_register(50)->isUndef());
    }

    void out_of_range_indexes_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("negative") << -1;
        // Index 10 is out of range only while no extra exists.
        QTest::newRow("first extra slot, no extras") << 10;
        QTest::newRow("far") << 999;
    }
    void out_of_range_indexes()
    {
        QFETCH(int, index);
        ColorRegisterManager store;
        fill_base(store);
        // The copy holds the same shared pointers, and list equality compares the pointers, so the
        // later check proves that no register was replaced.
        const auto before = store.get_raw_list();
        QVERIFY(store.get_register(index)->isUndef());
        store.set_register(index, PosColor::from_xy_rgb(1, 1, 1));
        store.pick_to_register(index, 1, 1, 1);
        store.clear_register(index);
        store.set_mark_visible(index, false);
        store.set_register_text(index, QStringLiteral("t"));
        store.set_color_label(index, 5);
        // The last pick stays 9 from fill_base, so no out-of-range pick was recorded.
        QCOMPARE(store.last_pick(), 9);
        QCOMPARE(store.get_raw_list(), before);
        QCOMPARE(store.get_total_count(), 10);
        // Out-of-range indexes read back as visible, with no text or label.
        QVERIFY(store.is_mark_visible(index));
        QVERIFY(store.get_register_text(index).isEmpty());
        QVERIFY(!store.get_color_label(index).has_value());
    }

    void extras_have_no_text_or_label_through_the_base_accessors()
    {
        ColorRegisterManager store;
        fill_base(store);
        store.add_extra(PosColor::from_xy_rgb(1, 1, 1));
        // Text and labels set through the store reach base registers only; these calls leave the
        // extra at 10 bare.
        store.set_register_text(10, QStringLiteral("t"));
        store.set_color_label(10, 5);
        QVERIFY(store.get_register(10)->text.isEmpty());
        QVERIFY(!store.get_register(10)->label_color.has_value());
    }

    void visible_list()
    {
        ColorRegisterManager store;
        fill_base(store);
        store.clear_register(5);
        store.add_extra(PosColor::from_xy_rgb(100, 0, 0));
        store.add_extra(PosColor::from_xy_rgb(101, 0, 0));
        // With the master flag off the visible list is empty whatever the marks say.
        QVERIFY(store.get_visible_list().isEmpty());
        QVERIFY(store.toggle_mark_master());
        store.set_mark_visible(2, false);
        // With the master on, the list holds the defined base registers whose mark is on, then
        // every extra; 2 is hidden by its mark and 5 is undefined.
        QCOMPARE(xs(store.get_visible_list()), (QList<int>{0, 1, 3, 4, 6, 7, 8, 9, 100, 101}));
        // Afterwards the list is empty again, extras included, and the next master toggle returns
        // true, so the master ended up off.
        store.toggle_all_marks();
        QVERIFY(store.get_visible_list().isEmpty());
        QCOMPARE(store.toggle_mark_master(), true);
        QVERIFY(store.mark_master());
    }

    void reload_data()
    {
        QTest::addColumn<QList<QVariantMap>>("records");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<int>>("colors"); // raw list colours after the reload
        QList<QVariantMap> twelve;
        QList<int> twelve_colors;
        for (int i = 0; i < 12; ++i) {
            // Twelve records: the first ten go to the base registers and the last two become
            // extras.
            twelve.append(rec({{"x", i}, {"y", i}, {"c", 0x10 * i}}));
            twelve_colors.append(0x10 * i);
        }
        QTest::newRow("ten base and two extras") << twelve << true << twelve_colors;
        // Rows that end with every register undefined read back as colour 0, and the extra set up
        // by the test is gone.
        const QList<int> none(10, 0);
        // Without c the colour is packed from r, g and b, an absent channel counting as 0: r 1
        // gives 0x010000, g 3 with b 2 gives 0x000302.
        QTest::newRow("missing channels count as 0")
            << QList<QVariantMap>{rec({{"x", 5}, {"y", 6}, {"r", 1}}),
                                  rec({{"x", 5}, {"y", 6}, {"b", 2}, {"g", 3}})}
            << true << QList<int>{0x010000, 0x000302, 0, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("c wins over channels")
            << QList<QVariantMap>{rec({{"x", 1}, {"y", 1}, {"c", 0xFF}, {"r", 7}})} << true
            << QList<int>{0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // Script numbers arrive as doubles, and whole values are accepted as ints.
        QTest::newRow("whole doubles from scripts")
            << QList<QVariantMap>{rec({{"x", 3.0}, {"y", 4.0}, {"c", double(0x0A0B0C)}})} << true
            << QList<int>{0x0A0B0C, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // The third record lacks y, so reload stops there and returns false; the two records
        // before it stay loaded and everything after is cleared.
        QTest::newRow("fails at record without y, keeps earlier")
            << QList<QVariantMap>{rec({{"x", 1}, {"y", 1}, {"c", 1}}),
                                  rec({{"x", 2}, {"y", 2}, {"c", 2}}), rec({{"x", 3}, {"c", 3}}),
                                  rec({{"x", 4}, {"y", 4}, {"c", 4}})}
            << false << QList<int>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("fails without x")
            << QList<QVariantMap>{rec({{"y", 1}, {"c", 1}})} << false << none;
        QTest::newRow("fails on text coordinate")
            << QList<QVariantMap>{rec({{"x", "abc"}, {"y", 1}})} << false << none;
        // Fractional doubles and doubles outside the int range are refused rather than truncated.
        QTest::newRow("fails on fractional coordinate")
            << QList<QVariantMap>{rec({{"x", 1.5}, {"y", 1}})} << false << none;
        QTest::newRow("fails on coordinate beyond int")
            << QList<QVariantMap>{rec({{"x", 1e12}, {"y", 1}})} << false << none;
        QTest::newRow("fails on text colour")
            << QList<QVariantMap>{rec({{"x", 1}, {"y", 1}, {"c", "red"}})} << false << none;
        QTest::newRow("empty list clears") << QList<QVariantMap>{} << true << none;
    }
    void reload()
    {
        QFETCH(QList<QVariantMap>, records);
        QFETCH(bool, ok);
        QFETCH(QList<int>, colors);
        ColorRegisterManager store;
        fill_base(store);
        store.add_extra(PosColor::from_xy_rgb(9, 9, 9));
        // Every row starts from ten filled bases plus one extra, so anything left over from them
        // would show in the colours.
        QCOMPARE(store.reload_pos_colors(records), ok);
        QList<int> got;
        for (const auto &p : store.get_raw_list()) {
            got.append(p->getRGB());
        }
        QCOMPARE(got, colors);
        // Every row, passing or failing, ends with no last pick.
        QCOMPARE(store.last_pick(), -1);
    }

    void reload_ignores_the_extra_limit()
    {
        ColorRegisterManager store;
        QList<QVariantMap> records;
        for (int i = 0; i < 1100; ++i) {
            // 1100 records give ten bases and 1090 extras, past the limit that picks keep.
            records.append(rec({{"x", i}, {"y", 0}, {"c", 0}}));
        }
        QVERIFY(store.reload_pos_colors(records));
        QCOMPARE(store.get_extra_list().size(), qsizetype(1090));
        QCOMPARE(store.get_register(10)->x, 10);
        QCOMPARE(store.get_register(9)->x, 9);
    }

    void move_pos_list()
    {
        ColorRegisterManager store;
        store.pick_to_register(0, 10, 10, 0x111111);
        store.pick_to_register(3, 20, 5, 0x222222);
        store.add_extra(PosColor::from_xy_rgb(0, 0, 0x333333));
        // Shifts every defined point by (3, -2), extras included, while the undefined register 1
        // keeps (-1, -1).
        store.move_pos_list(3, -2);
        QCOMPARE(store.get_register(0)->as_xy_tuple(), std::make_pair(13, 8));
        QCOMPARE(store.get_register(3)->as_xy_tuple(), std::make_pair(23, 3));
        QCOMPARE(store.get_register(10)->as_xy_tuple(), std::make_pair(3, -2));
        QCOMPARE(store.get_register(10)->getRGB(), 0x333333);
        QCOMPARE(store.get_register(1)->as_xy_tuple(), std::make_pair(-1, -1));
        QVERIFY(store.get_register(1)->isUndef());
    }

    void other_base_counts_shift_the_extra_range()
    {
        // With a base of three, the first extra sits at index 3.
        ColorRegisterManager store(3);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(store.pick_to_next(i, 0, 0), i);
        }
        QCOMPARE(store.get_count(), 3);
        QCOMPARE(store.get_register(3)->x, 3);
        QVERIFY(store.is_mark_visible(3)); // extras have no mark flag
        store.set_mark_visible(2, false);
        QVERIFY(!store.is_mark_visible(2));
    }

    void set_register_replaces_base_only()
    {
        ColorRegisterManager store;
        PosColor p = PosColor::from_xy_rgb(4, 4, 0x444444);
        p.text = QStringLiteral("kept");
        // Setting by value keeps the text that clone would drop, and does not count as a pick.
        store.set_register(6, p);
        QCOMPARE(*store.get_register(6), p);
        QCOMPARE(store.get_register_text(6), QStringLiteral("kept"));
        QCOMPARE(store.last_pick(), -1);
        auto shared = std::make_shared<PosColor>(PosColor::from_xy_rgb(8, 8, 0));
        // Setting by pointer stores that pointer, so later changes through shared show in the
        // register.
        store.set_register(7, shared);
        shared->setXY(1, 2);
        QCOMPARE(store.get_register(7)->as_xy_tuple(), std::make_pair(1, 2));
        // A null pointer leaves the register undefined rather than empty.
        store.set_register(7, PosColorPtr());
        QVERIFY(store.get_register(7)->isUndef());
    }
};

// Runs the slots on a core application without a GUI.
QTEST_GUILESS_MAIN(TestColorRegisterManager)
#include "test_color_register_manager.moc"
