/*
 * Checks RegionRect's derived values and RegionRegisterManager's corner storage, signals and
 * clears. The rect test is table-driven: the _data slot lists expected validity, size, normalized
 * form and QRect per row, and the test slot fetches each row and compares. The store tests attach
 * QSignalSpy or lambda connections before acting, so every emission is counted. A/S writes always
 * emit region_as_changed, even unchanged ones, while show flags emit only when the value changes.
 * clear_all emits the A/S signal before the X/C one.
 */
#include "common/test_support.h"
#include "data/region_register_manager.h"

#include <QSignalSpy>
#include <QtTest>

class TestRegionRegisterManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void rect_derived_values_data()
    {
        QTest::addColumn<RegionRect>("rect");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("defined");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<RegionRect>("normalized");
        QTest::addColumn<QRect>("qrect");
        // A default rect counts as valid and defined with zero size.
        QTest::newRow("fresh") << RegionRect() << true << true << 0 << 0 << RegionRect()
                               << QRect(0, 0, 0, 0);
        // Only A written, so S stays at (0, 0): width 50, height 60, normalized to (0, 0, 50, 60).
        QTest::newRow("only A written") << RegionRect(50, 60, 0, 0) << true << true << 50 << 60
                                        << RegionRect(0, 0, 50, 60) << QRect(0, 0, 50, 60);
        // Corners (10, 40) and (30, 20) are out of order on the y axis; normalizing gives (10, 20,
        // 30, 40), so width 30-10=20 and height 40-20=20.
        QTest::newRow("unordered") << RegionRect(10, 40, 30, 20) << true << true << 20 << 20
                                   << RegionRect(10, 20, 30, 40) << QRect(10, 20, 20, 20);
        // All four coordinates at -1 is the cleared state: neither valid nor defined, and the
        // derived sizes read as zero.
        QTest::newRow("cleared") << RegionRect(-1, -1, -1, -1) << false << false << 0 << 0
                                 << RegionRect() << QRect();
        // One corner set and the other at -1 counts as defined but not valid, and derives like a
        // cleared rect.
        QTest::newRow("half cleared")
            << RegionRect(5, 6, -1, -1) << false << true << 0 << 0 << RegionRect() << QRect();
    }
    void rect_derived_values()
    {
        QFETCH(RegionRect, rect);
        QTEST(rect.is_valid(), "valid");
        QTEST(rect.is_defined(), "defined");
        QTEST(rect.width(), "width");
        QTEST(rect.height(), "height");
        QTEST(rect.normalized(), "normalized");
        QFETCH(QRect, qrect);
        const QRect got = rect.to_qrect();
        // Emptiness is compared on every row, but the exact QRect only where the expected one is
        // not null, since invalid rows expect a default QRect.
        QCOMPARE(got.isEmpty(), qrect.isEmpty());
        if (!qrect.isNull()) {
            QCOMPARE(got, qrect);
        }
    }

    void rect_tuple_and_clear()
    {
        RegionRect r(4, 3, 2, 1);
        QCOMPARE(r.to_tuple(), std::make_tuple(4, 3, 2, 1)); // stored as written
        r.clear();
        // clear puts -1 in every coordinate, the same tuple the "cleared" row uses.
        QCOMPARE(r.to_tuple(), std::make_tuple(-1, -1, -1, -1));
    }

    void fresh_store_reads_origin()
    {
        // A default store reads (0, 0) for every corner and has both show flags off.
        const RegionRegisterManager store;
        const auto origin = std::make_pair(0, 0);
        QCOMPARE(store.get_point_a(), origin);
        QCOMPARE(store.get_point_s(), origin);
        QCOMPARE(store.get_point_x(), origin);
        QCOMPARE(store.get_point_c(), origin);
        QVERIFY(!store.show_as());
        QVERIFY(!store.show_xc());
    }

    void corner_writes_are_independent()
    {
        RegionRegisterManager store;
        // Spies are attached before any write, so each of the three A/S writes below is counted.
        QSignalSpy as_spy(&store, &RegionRegisterManager::region_as_changed);
        QSignalSpy xc_spy(&store, &RegionRegisterManager::region_xc_changed);
        store.set_point_a(50, 60);
        QCOMPARE(store.region_as(), RegionRect(50, 60, 0, 0));
        store.set_point_s(10, 20);
        QCOMPARE(store.region_as(), RegionRect(50, 60, 10, 20));
        store.set_point_s(10, 20); // unchanged still signals
        // Three A/S writes give three signals; the payload is the whole A/S rect with A's
        // coordinates first.
        QCOMPARE(as_spy.size(), 3);
        QCOMPARE(as_spy.last().at(0).value<RegionRect>(), RegionRect(50, 60, 10, 20));
        QCOMPARE(xc_spy.size(), 0);

        store.set_point_c(7, 8);
        store.set_point_x(1, 2);
        QCOMPARE(store.get_point_x(), std::make_pair(1, 2));
        QCOMPARE(store.get_point_c(), std::make_pair(7, 8));
        QCOMPARE(xc_spy.size(), 2);
        // The X/C payload holds X before C, whatever order the corners were written in.
        QCOMPARE(xc_spy.last().at(0).value<RegionRect>(), RegionRect(1, 2, 7, 8));
        QCOMPARE(as_spy.size(), 3);
    }

    void clears()
    {
        RegionRegisterManager store;
        store.set_point_a(1, 2);
        store.set_point_x(3, 4);
        // The spy is attached after the set calls, so it counts only the signal from clear_as.
        QSignalSpy as_spy(&store, &RegionRegisterManager::region_as_changed);
        store.clear_as();
        QCOMPARE(store.get_point_a(), std::make_pair(-1, -1));
        QCOMPARE(store.get_point_s(), std::make_pair(-1, -1));
        QVERIFY(!store.region_as().is_valid());
        QVERIFY(!store.region_as().is_defined());
        QVERIFY(store.region_as().to_qrect().isEmpty());
        // clear_as leaves the X/C corners untouched.
        QCOMPARE(store.get_point_x(), std::make_pair(3, 4));
        QCOMPARE(as_spy.size(), 1);
        QCOMPARE(as_spy.last().at(0).value<RegionRect>(), RegionRect(-1, -1, -1, -1));

        store.clear_xc();
        QCOMPARE(store.get_point_c(), std::make_pair(-1, -1));
    }

    void clear_all_signals_as_first()
    {
        RegionRegisterManager store;
        QStringList order;
        // Both lambdas run in the emitting thread as the signals fire, so the list records the
        // emission order.
        connect(&store, &RegionRegisterManager::region_as_changed, this,
                [&order](const RegionRect &) { order << QStringLiteral("as"); });
        connect(&store, &RegionRegisterManager::region_xc_changed, this,
                [&order](const RegionRect &) { order << QStringLiteral("xc"); });
        store.clear_all();
        // The braced list needs parentheses because its comma would otherwise split the macro
        // arguments.
        QCOMPARE(order, (QStringList{"as", "xc"}));
        QCOMPARE(store.region_xc(), RegionRect(-1, -1, -1, -1));
    }

    void show_flags_signal_only_on_change()
    {
        RegionRegisterManager store;
        QSignalSpy as_spy(&store, &RegionRegisterManager::show_as_changed);
        QSignalSpy xc_spy(&store, &RegionRegisterManager::show_xc_changed);
        store.set_show_as(true);
        // Setting the same value again emits nothing, so the count stays at one.
        store.set_show_as(true);
        QCOMPARE(as_spy.size(), 1);
        QCOMPARE(as_spy.at(0).at(0).toBool(), true);
        store.set_show_as(false);
        QCOMPARE(as_spy.size(), 2);
        QCOMPARE(as_spy.at(1).at(0).toBool(), false);
        // The X/C flag is already off, so writing false emits nothing.
        store.set_show_xc(false);
        QCOMPARE(xc_spy.size(), 0);
        store.set_show_xc(true);
        QCOMPARE(xc_spy.size(), 1);
        QVERIFY(store.show_xc());
        QCOMPARE(as_spy.size(), 2);
    }
};

// Runs the slots without a GUI application; the moc include is needed because Q_OBJECT sits in
// this .cpp file.
QTEST_GUILESS_MAIN(TestRegionRegisterManager)
#include "test_region_register_manager.moc"
