/*
 * Tests template search and batch checking. find_image finds a template cut from random noise and
 * reports NOT_FOUND when the region or image cannot hold the whole template. It refuses a
 * single-colour template with an error. CheckBatch runs a Lua check suite over a list of image
 * jobs and delivers the results in job order. It reports a file that cannot be read as a load
 * error and honours a cancel flag that is set before the run.
 */
#include "common/test_support.h"
#include "core/screen_match/check_batch.h"
#include "core/screen_match/template_search.h"
#include "core/image_ops/image_encoding.h"
#include "screen_fixtures.h"

#include <QtTest>

#include <random>

using namespace screen_match;
using namespace screen_fixtures;

namespace {

// Fills every pixel with a random 24-bit colour from a seeded mt19937, so a given seed always
// yields the same image. Random pixels let a template cut from it score high only at its source.
QImage noise(int w, int h, quint32 seed)
{
    std::mt19937 rng(seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            set(image, x, y, int(rng() & 0xFFFFFF));
    }
    return image;
}

} // namespace

class TestImageSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void finds_the_template_where_it_is()
    {
        const QImage image = noise(300, 200, 1);
        // The template is the 30x20 block whose top-left corner is (170, 40), so the exact match
        // must be reported there.
        const QImage templ = image.copy(170, 40, 30, 20);
        QString error;
        const std::optional<TemplateHit> hit =
            find_image(PixelGrid(image), PixelGrid(templ), std::nullopt, &error);
        QVERIFY2(hit, qPrintable(error));
        QCOMPARE(hit->position, QPoint(170, 40));
        // The exact copy must score above 99.99, and template_matches must accept it even at
        // similarity 100.
        QVERIFY(hit->score > 99.99);
        QVERIFY(template_matches(*hit, 100));

        // The region is where the whole template must lie: one pixel short of it, no place there.
        const std::optional<TemplateHit> cut =
            find_image(PixelGrid(image), PixelGrid(templ), Region{170, 40, 198, 59}, &error);
        // A hit still comes back, but columns 170..198 give only 29 of the 30 the template needs,
        // so no placement exists. The position is NOT_FOUND and template_matches fails even at
        // similarity 0.
        QVERIFY(cut);
        QCOMPARE(cut->position, NOT_FOUND);
        QVERIFY(!template_matches(*cut, 0));
        // Corners given in reverse order span 170..199 by 40..59, exactly 30 by 20, so the single
        // placement is the source.
        const std::optional<TemplateHit> exact =
            find_image(PixelGrid(image), PixelGrid(templ), Region{199, 59, 170, 40}, &error);
        QCOMPARE(exact->position, QPoint(170, 40));
        // Elsewhere the best is a poor match, below any sensible similarity.
        const std::optional<TemplateHit> away =
            find_image(PixelGrid(image), PixelGrid(templ), Region{0, 100, 299, 199}, &error);
        // A placement exists here, so a best position is reported even though it is poor; whether
        // it counts as a match is up to template_matches and the similarity.
        QVERIFY(away && away->position != NOT_FOUND);
        QVERIFY(away->score < 50);
        QVERIFY(!template_matches(*away, 90));
    }

    void a_template_of_one_colour_is_refused()
    {
        QString error;
        // A template of one colour yields no hit at all, and the error text checked below is set.
        QVERIFY(!find_image(PixelGrid(noise(50, 50, 2)), PixelGrid(filled(5, 5, 0x123456)),
                            std::nullopt, &error));
        QVERIFY(error.contains(QStringLiteral("一种颜色")));
        const std::optional<TemplateHit> larger =
            find_image(PixelGrid(noise(10, 10, 3)), PixelGrid(noise(11, 4, 4)), std::nullopt, &error);
        QVERIFY(larger);
        QCOMPARE(larger->position, NOT_FOUND);
    }

    // Images come back in order whatever thread finished first, each with every check's
    // verdict; an image that cannot be read is a row with its reason; a cancel skips the rest.
    void batches_keep_order_and_go_on_past_bad_images()
    {
        // Image i is (20+i) by 10 pixels, black with one red pixel at (i, 3). File 5 holds bytes
        // that are not an image.
        const QString dir = test_support::temp_root() + QStringLiteral("/batch");
        QList<ImageJob> jobs;
        for (int i = 0; i < 12; ++i) {
            const QString path = dir + QStringLiteral("/%1.png").arg(i, 2, 10, QLatin1Char('0'));
            QImage image = filled(20 + i, 10, 0x000000);
            set(image, i, 3, 0xFF0000);
            QVERIFY(test_support::write_file(path, i == 5 ? QByteArray("broken")
                                                          : image_ops::image_to_png_bytes(image)));
            jobs.append(ImageJob{QStringLiteral("%1").arg(i), path, QImage()});
        }
        // This last job has no path and carries its 4x4 red image in memory.
        jobs.append(ImageJob{QStringLiteral("memory"), QString(), filled(4, 4, 0xFF0000)});
        CheckBatch batch(
            [](QString *error) {
                auto suite = std::make_unique<CheckSuite>();
                // 'red' finds the red pixel. In 'size' the parentheses keep only the first value
                // screen.size returns, and that value is compared with 25.
                suite->load_file_code("check('red', function() return screen.find_color({{0, 0, 0xFF0000}}) end)\n"
                                      "check('size', function() return (screen.size()) > 25 end)",
                                      QStringLiteral("c.lua"), error);
                return suite;
            },
            3);
        // With analysis on, each result carries one analysis per check, checked below.
        batch.set_analysis(true);
        QList<int> order;
        QList<ImageResult> results;
        // The callback records each index it receives and moves the result out; the indices must
        // then run 0, 1, 2, ... in order.
        batch.run(jobs, [&](int index, ImageResult &&result) {
            order.append(index);
            results.append(std::move(result));
        });
        QCOMPARE(order.size(), jobs.size());
        for (int i = 0; i < order.size(); ++i)
            QCOMPARE(order[i], i);
        for (int i = 0; i < 12; ++i) {
            const ImageResult &r = results[i];
            QCOMPARE(r.name, QString::number(i));
            if (i == 5) {
                QVERIFY(!r.load_error.isEmpty());
                QVERIFY(r.runs.isEmpty());
                continue;
            }
            QCOMPARE(r.runs.size(), 2);
            // 'red' must report image i's red pixel at (i, 3).
            QCOMPARE(r.runs[0].verdict.position, std::optional<QPointF>(QPointF(i, 3)));
            // The width is 20+i, so 'size' matches only from image 6 (width 26) onward.
            QCOMPARE(r.runs[1].verdict.outcome == CheckVerdict::Outcome::MATCH, 20 + i > 25);
            // The single find_color call in 'red' is analysable and matches in exactly one place.
            // 'size' makes no colour call, so its analysis is not applicable.
            QVERIFY(r.analyses[0].applicable);
            QCOMPARE(r.analyses[0].matches.count, qint64(1));
            QVERIFY(!r.analyses[1].applicable);
        }
        // The in-memory job is all red, so the first red pixel is at (0, 0).
        QCOMPARE(results.last().runs[0].verdict.position, std::optional<QPointF>(QPointF(0, 0)));

        // With the flag already set before run, each job still reaches the callback, and each one
        // carries a load error.
        std::atomic<bool> cancel{true};
        batch.set_cancel_flag(&cancel);
        int cancelled = 0;
        batch.run(jobs, [&](int, ImageResult &&result) { cancelled += !result.load_error.isEmpty(); });
        QCOMPARE(cancelled, int(jobs.size()));
    }
};

QTEST_GUILESS_MAIN(TestImageSearch)
#include "test_image_search.moc"
