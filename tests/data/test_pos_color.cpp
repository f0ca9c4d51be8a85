/*
 * Pins down the value rules of PosColor, a position with red, green and blue channels where -1
 * marks an unset value, and of PosList with its RegionPoint corners. Data-driven slots tabulate
 * which points count as undefined and how the packed colour, halo colour, equality, hash, debug
 * text and Lua table form are derived. The remaining slots check the setters, clone, and the
 * list's counting, clearing and region rectangle.
 */
#include "common/test_support.h"
#include "data/pos_color.h"
#include "data/pos_list.h"
#include "data/region_point.h"

#include <QtTest>

#include <unordered_set>

// Both types must be declared as metatypes to serve as test data columns.
Q_DECLARE_METATYPE(PosColor)
Q_DECLARE_METATYPE(RegionPoint)

class TestPosColor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void fresh_point_is_undefined()
    {
        const PosColor p;
        QVERIFY(p.isUndef());
        QVERIFY(PosColor::undefined().is_undefined());
        QCOMPARE(p.idx, 0);
        QCOMPARE(p.num, 1);
        QVERIFY(p.text.isEmpty());
        QVERIFY(!p.label_color.has_value());
    }

    void undefined_and_packed_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::addColumn<bool>("undefined");
        QTest::addColumn<int>("rgb");
        // Undefined needs x, y and r all at -1; g and b are not consulted, and any one of x, y or
        // r being set defines the point.
        QTest::newRow("g and b not consulted") << -1 << -1 << -1 << 200 << 200 << true << 0;
        QTest::newRow("placed, channels unset") << 5 << 5 << -1 << -1 << -1 << false << 0;
        QTest::newRow("only x unset") << -1 << 3 << -1 << -1 << -1 << false << 0;
        // The packed colour is 0 whenever a channel is -1, whatever the position; with all three
        // channels set it is r << 16 | g << 8 | b.
        QTest::newRow("r set, position unset") << -1 << -1 << 7 << 8 << 9 << false << 0x070809;
        QTest::newRow("one channel unset") << 1 << 2 << 10 << -1 << 30 << false << 0;
        QTest::newRow("full colour") << 12 << 34 << 0x0A << 0x0B << 0x0C << false << 0x0A0B0C;
        QTest::newRow("white") << 0 << 0 << 255 << 255 << 255 << false << 0xFFFFFF;
    }
    void undefined_and_packed()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        const PosColor p(x, y, r, g, b);
        QTEST(p.isUndef(), "undefined");
        QTEST(p.getRGB(), "rgb");
        QCOMPARE(p.rgb(), p.getRGB());
    }

    void setters_data()
    {
        QTest::addColumn<QList<int>>("args");
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        // Start colour is (1, 2, 3); counts other than 1 and 3 leave it.
        QTest::newRow("packed, high bits dropped") << QList<int>{0x1FF8000} << 0xFF << 0x80 << 0;
        QTest::newRow("three channels") << QList<int>{9, 8, 7} << 9 << 8 << 7;
        QTest::newRow("no args") << QList<int>{} << 1 << 2 << 3;
        QTest::newRow("two args") << QList<int>{9, 8} << 1 << 2 << 3;
        QTest::newRow("four args") << QList<int>{9, 8, 7, 6} << 1 << 2 << 3;
    }
    void setters()
    {
        QFETCH(QList<int>, args);
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        PosColor p(4, 5, 1, 2, 3);
        p.setRGB(args);
        QCOMPARE(p.as_rgb_tuple(), std::make_tuple(r, g, b));
        QCOMPARE(p.as_xy_tuple(), std::make_pair(4, 5));

        // The x, y form sets the position first whatever follows.
        PosColor q(4, 5, 1, 2, 3);
        q.setXYRGB(QList<int>{70, 80} + args);
        QCOMPARE(q.as_xy_tuple(), std::make_pair(70, 80));
        // The colour part then follows the same count rule as setRGB alone.
        QCOMPARE(q.as_rgb_tuple(), p.as_rgb_tuple());
    }

    void from_xy_rgb_and_moves()
    {
        // from_xy_rgb unpacks the same way, dropping the bits above 24.
        const PosColor p = PosColor::from_xy_rgb(1, 2, 0x1FF8000);
        QCOMPARE(p.as_rgb_tuple(), std::make_tuple(0xFF, 0x80, 0x00));
        QCOMPARE(p.as_tuple(), std::make_tuple(1, 2, 0xFF8000));

        PosColor m(10, 10, 0, 0, 0);
        m.move(3, 4);
        QCOMPARE(m.as_xy_tuple(), std::make_pair(3, 4)); // absolute, not an offset
        m.setXYRGB(7, 8, 1, 2, 3);
        QCOMPARE(m.as_tuple(), std::make_tuple(7, 8, 0x010203));
        // With an argument rgb sets the colour; the no-argument form reads it, as
        // undefined_and_packed checks.
        m.rgb(0xABCDEF);
        QCOMPARE(m.getRGB(), 0xABCDEF);
        m.set_rgb(0x123456);
        QCOMPARE(m.getRGB(), 0x123456);
    }

    void halo_data()
    {
        QTest::addColumn<int>("color");
        QTest::addColumn<int>("halo");
        // Every row follows one per-channel rule on the inverse 255 - c: inverses 98 to 156 become
        // 0, 28 to 97 and 157 to 226 become 255, and the rest keep the inverse.
        QTest::newRow("white") << 0xFFFFFF << 0x000000;
        QTest::newRow("mid grey") << 0x808080 << 0x000000;
        // 0x14C864 has inverses 235, 55 and 155, giving 0xEB kept, 0xFF and 0x00.
        QTest::newRow("mixed") << 0x14C864 << 0xEBFF00;
        // Inverse 98 and 156 are the last to go black; 97 and 157 the first at full.
        QTest::newRow("inverse 98/156/97") << ((157 << 16) | (99 << 8) | 158) << 0x0000FF;
        QTest::newRow("inverse 157") << (98 << 16) << 0xFFFFFF;
        // 28 and 226 still go full; 27 and 227 keep the inverse.
        QTest::newRow("inverse 28/27")
            << ((227 << 16) | (228 << 8)) << ((255 << 16) | (27 << 8) | 255);
        QTest::newRow("inverse 226/227")
            << ((29 << 16) | (28 << 8)) << ((255 << 16) | (227 << 8) | 255);
        // Black inverts to 255 on every channel, above 226, so the inverse is kept and the halo is
        // white.
        QTest::newRow("black") << 0x000000 << 0xFFFFFF;
    }
    void halo()
    {
        QFETCH(int, color);
        PosColor p;
        p.setXYRGB(0, 0, color);
        QTEST(p.getHaloRGB(), "halo");
        QCOMPARE(p.get_halo_rgb(), p.getHaloRGB());
    }

    void halo_of_unset_channels_stays_24_bit()
    {
        const PosColor p(1, 1, -1, -1, -1);
        // Unset channels must not carry -1 bits above the 24-bit colour into the halo.
        QCOMPARE(p.getHaloRGB() & ~0xFFFFFF, 0);
    }

    void qcolor()
    {
        // A point with its three channels set gives a valid QColor, while a fresh point's is
        // invalid.
        const QColor c = PosColor(0, 0, 10, 20, 30).getColor();
        QVERIFY(c.isValid());
        QCOMPARE(c, QColor(10, 20, 30));
        QVERIFY(!PosColor().getColor().isValid());
    }

    void clone_drops_labels_but_stays_equal()
    {
        PosColor p(3, 4, 5, 6, 7);
        p.text = QStringLiteral("按钮");
        p.label_color = 0x112233;
        p.idx = 5;
        p.num = 9;
        // clone keeps position and colour but resets text, label, idx and num to their fresh
        // values.
        const PosColor c = p.clone();
        QVERIFY(c.text.isEmpty());
        QVERIFY(!c.label_color.has_value());
        QCOMPARE(c.idx, 0);
        QCOMPARE(c.num, 1);
        // Equality and hash look only at position and colour, so the clone still matches.
        QCOMPARE(c, p);
        QCOMPARE(qHash(c), qHash(p));
    }

    void equality_data()
    {
        QTest::addColumn<PosColor>("other");
        QTest::addColumn<bool>("equal");
        // Each row changes one field of base: text, idx, num and label colour leave it equal,
        // while any coordinate or channel breaks equality.
        const PosColor base(1, 2, 3, 4, 5);
        PosColor t = base;
        t.text = QStringLiteral("x");
        QTest::newRow("text") << t << true;
        t = base;
        t.idx = 3;
        QTest::newRow("idx") << t << true;
        t = base;
        t.num = 4;
        QTest::newRow("num") << t << true;
        t = base;
        t.label_color = 0xFF;
        QTest::newRow("label colour") << t << true;
        QTest::newRow("x") << PosColor(9, 2, 3, 4, 5) << false;
        QTest::newRow("y") << PosColor(1, 9, 3, 4, 5) << false;
        QTest::newRow("r") << PosColor(1, 2, 9, 4, 5) << false;
        QTest::newRow("g") << PosColor(1, 2, 3, 9, 5) << false;
        QTest::newRow("b") << PosColor(1, 2, 3, 4, 9) << false;
    }
    void equality()
    {
        QFETCH(PosColor, other);
        QFETCH(bool, equal);
        const PosColor base(1, 2, 3, 4, 5);
        QCOMPARE(base == other, equal);
        QCOMPARE(base != other, !equal);
        if (equal) {
            // Equal points must hash alike for hashed containers such as the unordered_set below.
            QCOMPARE(other.hash(), base.hash());
        }
    }

    void hash_formula_data()
    {
        QTest::addColumn<PosColor>("point");
        QTest::addColumn<qint64>("hash");
        // Worked by hand from h = (x+1)*17, 31h+y, 35h+rgb, 37h+r, 41h+g, 43h+b.
        QTest::newRow("defined") << PosColor(12, 34, 10, 11, 12) << Q_INT64_C(58653319768);
        // Undefined: x + 1 is 0, so h starts at 0, rgb is 0, and the -1 values give -1, -35,
        // -1296, -53137 and finally -2284892.
        QTest::newRow("undefined") << PosColor() << Q_INT64_C(-2284892);
    }
    void hash_formula()
    {
        QFETCH(PosColor, point);
        QTEST(point.hash(), "hash");
        // A point and its clone collapse to one element, which needs the std::hash specialisation
        // and operator== to agree.
        std::unordered_set<PosColor> set{point, point.clone()};
        QCOMPARE(set.size(), size_t(1));
    }

    void debug_text_data()
    {
        QTest::addColumn<PosColor>("point");
        QTest::addColumn<QString>("text");
        QTest::newRow("undefined") << PosColor() << "PosColor(undefined)";
        // The colour prints as six upper-case hex digits, zero-padded.
        QTest::newRow("padded") << PosColor::from_xy_rgb(12, 34, 0x0A0B0C)
                                << "PosColor(x=12, y=34, rgb=0x0A0B0C)";
        QTest::newRow("upper case")
            << PosColor::from_xy_rgb(0, 7, 0xABCDEF) << "PosColor(x=0, y=7, rgb=0xABCDEF)";
        // A placed point with unset channels prints its packed colour, 0, rather than undefined.
        QTest::newRow("unset channels")
            << PosColor(5, 5, -1, -1, -1) << "PosColor(x=5, y=5, rgb=0x000000)";
    }
    void debug_text()
    {
        QFETCH(PosColor, point);
        QTEST(point.to_string(), "text");
        QString streamed;
        // Streaming through QDebug must give the same text once the trailing space QDebug adds is
        // trimmed.
        QDebug(&streamed) << point;
        QCOMPARE(streamed.trimmed(), point.to_string());
    }

    void lua_table_data()
    {
        QTest::addColumn<PosColor>("point");
        QTest::newRow("defined") << PosColor::from_xy_rgb(3, 4, 0x102030);
        QTest::newRow("undefined") << PosColor();
        QTest::newRow("unset channels") << PosColor(6, 7, -1, -1, -1);
    }
    void lua_table()
    {
        QFETCH(PosColor, point);
        const LuaTable t = point.to_lua_table();
        QMap<QString, QVariant> named;
        QMap<int, QVariant> array_part;
        // The table mixes Int keys for its array part with QString keys for named fields; any
        // other key type fails.
        for (const auto &[k, v] : t) {
            if (k.typeId() == QMetaType::Int) {
                array_part.insert(k.toInt(), v);
            } else {
                QCOMPARE(k.typeId(), QMetaType::QString);
                named.insert(k.toString(), v);
            }
        }
        // QMap keeps its keys sorted, so the names compare in alphabetical order.
        QCOMPARE(named.keys(), (QStringList{"b", "c", "g", "r", "undef", "x", "y"}));
        QCOMPARE(array_part.keys(), (QList<int>{1, 2, 3}));
        QCOMPARE(named["x"].toInt(), point.x);
        QCOMPARE(named["y"].toInt(), point.y);
        QCOMPARE(named["c"].toInt(), point.getRGB());
        QCOMPARE(named["r"].toInt(), point.r);
        QCOMPARE(named["g"].toInt(), point.g);
        QCOMPARE(named["b"].toInt(), point.b);
        // undef must be a real Bool, not a number.
        QCOMPARE(named["undef"].typeId(), QMetaType::Bool);
        QCOMPARE(named["undef"].toBool(), point.isUndef());
        // The array part repeats x, y and the packed colour at 1, 2 and 3, following Lua's arrays
        // that start at 1.
        QCOMPARE(array_part[1].toInt(), point.x);
        QCOMPARE(array_part[2].toInt(), point.y);
        QCOMPARE(array_part[3].toInt(), point.getRGB());
    }

    void region_point_defaults_to_origin()
    {
        const RegionPoint p;
        QCOMPARE(p.as_tuple(), std::make_pair(0, 0));
        QCOMPARE(RegionPoint(3, -1).as_tuple(), std::make_pair(3, -1));
    }

    void pos_list_counts_and_clear()
    {
        PosList list;
        list.append(PosColor());
        list.append(PosColor::from_xy_rgb(1, 1, 0x111111));
        list.append(PosColor::from_xy_rgb(2, 2, 0x222222));
        // The corners are set so that the clear below can be shown to keep them.
        list.a = RegionPoint(1, 2);
        list.c = RegionPoint(7, 8);
        QCOMPARE(list.size(), qsizetype(3));
        // valid_count skips the undefined first entry.
        QCOMPARE(list.valid_count(), qsizetype(2));
        QCOMPARE(list[1].x, 1);
        QList<int> xs;
        for (const PosColor &p : std::as_const(list)) {
            xs.append(p.x);
        }
        QCOMPARE(xs, (QList<int>{-1, 1, 2}));
        // clear drops the points only, while the corners a and c survive.
        list.clear();
        QCOMPARE(list.size(), qsizetype(0));
        QCOMPARE(list.a, RegionPoint(1, 2));
        QCOMPARE(list.c, RegionPoint(7, 8));
    }

    void region_rect_data()
    {
        QTest::addColumn<RegionPoint>("a");
        QTest::addColumn<RegionPoint>("s");
        QTest::addColumn<QList<int>>("rect");
        // Left and right come from the smaller and larger x of a and s, and top and bottom
        // likewise from y, each axis sorted on its own.
        QTest::newRow("axes ordered apart")
            << RegionPoint(30, 5) << RegionPoint(10, 20) << QList<int>{10, 5, 30, 20};
        QTest::newRow("already ordered")
            << RegionPoint(1, 2) << RegionPoint(3, 4) << QList<int>{1, 2, 3, 4};
        QTest::newRow("fully reversed")
            << RegionPoint(9, 9) << RegionPoint(0, 1) << QList<int>{0, 1, 9, 9};
    }
    void region_rect()
    {
        QFETCH(RegionPoint, a);
        QFETCH(RegionPoint, s);
        QFETCH(QList<int>, rect);
        PosList list;
        list.a = a;
        list.s = s;
        list.x = RegionPoint(100, 100); // X-C must not leak in
        const auto [l, t, r, b] = list.get_region_rect();
        QCOMPARE((QList<int>{l, t, r, b}), rect);
    }
};

// Runs the slots on a core application without a GUI.
QTEST_GUILESS_MAIN(TestPosColor)
#include "test_pos_color.moc"
