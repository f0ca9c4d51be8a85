/*
 * Pins the colour similarity measures as percentages from 0 to 100 on 0xRRGGBB ints. The vyk and
 * Manhattan measures return int, the Euclidean one returns double, and compare_color dispatches on
 * a ColorSimilarityAlgorithm. Every pair is checked in both orders, so each measure must be
 * symmetric. Algorithm names must round-trip through text.
 */
#include "common/test_support.h"
#include "core/image_ops/color_similarity.h"

#include <QtTest>

using namespace image_ops;

class TestColorSimilarity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void measures_data()
    {
        QTest::addColumn<int>("c1");
        QTest::addColumn<int>("c2");
        QTest::addColumn<int>("vyk");
        QTest::addColumn<int>("manhattan");
        // Manhattan truncates: grey against black differs by 3*128 of 765, leaving 49.8 percent,
        // reported as 49; red against green keeps 255 of 765, 33.
        QTest::newRow("equal") << 0x3C6E91 << 0x3C6E91 << 100 << 100;
        QTest::newRow("off by one") << 0x000000 << 0x010101 << 99 << 99;
        QTest::newRow("small shift") << 0x102030 << 0x112233 << 98 << 99;
        QTest::newRow("grey against black") << 0x808080 << 0x000000 << 14 << 49;
        QTest::newRow("red against green") << 0xFF0000 << 0x00FF00 << 0 << 33;
        QTest::newRow("black against white") << 0x000000 << 0xFFFFFF << 0 << 0;
        // High bits (alpha) are not part of the colour.
        QTest::newRow("alpha ignored") << int(0xFF102030u) << 0x00102030 << 100 << 100;
    }
    void measures()
    {
        QFETCH(int, c1);
        QFETCH(int, c2);
        QTEST(compare_color_vyk(c1, c2), "vyk");
        QTEST(compare_color_vyk(c2, c1), "vyk");
        QTEST(compare_color_manhattan(c1, c2), "manhattan");
        QTEST(compare_color_manhattan(c2, c1), "manhattan");
    }

    void vyk_never_answers_one_or_two()
    {
        // Sweep every red distance with green and blue far apart: results 1 and 2 must not occur.
        for (int d = 0; d <= 255; ++d) {
            for (int g : {0, 128, 200, 255}) {
                const int v = compare_color_vyk(d << 16 | g << 8, 0x0000FF);
                QVERIFY2(v == 0 || (v >= 3 && v <= 100), qPrintable(QString::number(v)));
            }
        }
    }

    void euclidean()
    {
        QCOMPARE(compare_color_euclidean(0x123456, 0x123456), 100.0);
        // The distance 128*sqrt(3) over 255*sqrt(3) leaves 1 - 0.502 = 0.498, so 49.80 percent.
        QVERIFY(qAbs(compare_color_euclidean(0x808080, 0x000000) - 49.80) < 0.01);
        const double bw = compare_color_euclidean(0x000000, 0xFFFFFF);
        // Opposite corners give a value just below zero, within 1e-5, rather than exactly 0.
        QVERIFY(bw < 0.0);
        QVERIFY(bw > -0.00001);
    }

    void selector_data()
    {
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<double>("expected");
        QTest::newRow("default") << int(ColorSimilarityAlgorithm::DEFAULT) << 14.0;
        QTest::newRow("manhattan") << int(ColorSimilarityAlgorithm::MANHATTAN) << 49.0;
        // Out-of-range enum values, negative ones included, fall back to the default measure,
        // which gives 14 for grey against black, the same as the vyk row.
        QTest::newRow("unknown member") << 77 << 14.0;
        QTest::newRow("negative member") << -1 << 14.0;
    }
    void selector()
    {
        QFETCH(int, algorithm);
        QTEST(compare_color(0x808080, 0x000000, static_cast<ColorSimilarityAlgorithm>(algorithm)),
              "expected");
    }

    void selector_euclidean()
    {
        QCOMPARE(compare_color(0x808080, 0, ColorSimilarityAlgorithm::EUCLIDEAN),
                 compare_color_euclidean(0x808080, 0));
    }

    void algorithm_texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("algorithm");
        QTest::newRow("default") << "default" << int(ColorSimilarityAlgorithm::DEFAULT);
        QTest::newRow("manhattan") << "manhattan" << int(ColorSimilarityAlgorithm::MANHATTAN);
        QTest::newRow("euclidean") << "euclidean" << int(ColorSimilarityAlgorithm::EUCLIDEAN);
    }
    void algorithm_texts()
    {
        QFETCH(QString, text);
        QFETCH(int, algorithm);
        const auto a = static_cast<ColorSimilarityAlgorithm>(algorithm);
        QCOMPARE(color_similarity_algorithm_text(a), text);
        // Parsing returns an optional, so unknown text can be refused.
        QCOMPARE(color_similarity_algorithm_from_text(text), std::optional(a));
    }

    // Parsing is case-sensitive; only the lower-case names are accepted.
    void unknown_algorithm_text() { QVERIFY(!color_similarity_algorithm_from_text("Default")); }
};

QTEST_GUILESS_MAIN(TestColorSimilarity)
#include "test_color_similarity.moc"
