/*
 * Tests the files a check folder is built from: the labels file with its strict reading, minimal
 * rewriting and backup of broken content; the similarity range derived from labelled best scores;
 * the recursive image listing; and image loading that reports why a file cannot be used. File
 * tests each work in a directory from fresh_dir, and the image tests are fed hand-made PNGs:
 * png_claiming patches the header size and re-signs it, while cut_png truncates a valid file.
 */
#include "common/test_support.h"
#include "core/image_ops/image_encoding.h"
#include "core/screen_match/labels_file.h"
#include "core/screen_match/screenshot_files.h"
#include "core/screen_match/similarity_range.h"
#include "screen_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <unistd.h>

using namespace screen_match;
using Label = LabelsFile::Label;

// Lets QTest columns and QFETCH carry an optional SimilarityRange.
Q_DECLARE_METATYPE(std::optional<screen_match::SimilarityRange>)

namespace {

// Deletes and recreates the directory so leftovers from an earlier run of the same test cannot
// affect it.
QString fresh_dir(const QString &name)
{
    const QString dir = test_support::temp_root() + QLatin1Char('/') + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

QByteArray png(int w, int h)
{
    // A solid-colour PNG of the given size, used as a known-good file.
    return image_ops::image_to_png_bytes(screen_fixtures::filled(w, h, 0x336699));
}

// Standard CRC-32 as PNG uses for its chunks (reflected polynomial 0xEDB88320, inverted at start
// and end), computed bit by bit, so a patched header still carries a valid checksum and the size,
// not a bad CRC, is what gets it rejected.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put32(QByteArray &bytes, int at, quint32 v)
{
    // Writes v big-endian as PNG stores integers: the byte at 'at' receives the top eight bits.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
}

// A PNG whose header claims a size the picker refuses (checksum right), with no pixels for it.
QByteArray png_claiming(quint32 w, quint32 h)
{
    // Starts from a valid 2×2 PNG so every other chunk is genuine and the pixel data still only
    // covers 2×2.
    QByteArray bytes = png(2, 2);
    // PNG layout: 8-byte signature, then the IHDR chunk's length (bytes 8–11), type (12–15), width
    // (16–19), height (20–23), five one-byte fields (24–28) and its CRC (29–32), which covers type
    // plus data, the 17 bytes from offset 12.
    put32(bytes, 16, w);
    put32(bytes, 20, h);
    put32(bytes, 29, crc32(bytes.mid(12, 17)));
    return bytes;
}

// A PNG of fine detail cut off in the middle of its pixel data.
QByteArray cut_png()
{
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, 0xFF000000u | quint32((x * 977 + y * 131) * 2654435761u >> 8));
    const QByteArray whole = image_ops::image_to_png_bytes(image);
    // Keeping only the first half leaves the header intact but ends the image data mid-stream, so
    // the failure comes from decoding, not from recognising the format.
    return whole.left(whole.size() / 2);
}

} // namespace

class TestCheckFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void labels_file_reads_strictly_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error"); // empty: healthy
        QTest::addColumn<int>("count");
        // One check "a" holding two images, so count is the number of labelled images, not of
        // checks.
        QTest::newRow("labels")
            << QByteArray(R"({"version": 1, "labels": {"a": {"x.png": "match", "d/y.png": "nomatch"}}})")
            << QString() << 2;
        // A missing labels key is healthy with zero labels, and unknown top-level keys are
        // accepted.
        QTest::newRow("no labels yet") << QByteArray(R"({"version": 1})") << QString() << 0;
        QTest::newRow("extra keys kept") << QByteArray(R"({"version": 1, "note": 3, "labels": {}})")
                                         << QString() << 0;
        // Each broken row names a fragment the error must contain: the offending key, the quoted
        // check name, the image name, or JSON for a parse failure.
        QTest::newRow("not JSON") << QByteArray("{version: 1") << QStringLiteral("JSON") << 0;
        QTest::newRow("a list") << QByteArray("[]") << QStringLiteral("对象") << 0;
        QTest::newRow("other version") << QByteArray(R"({"version": 2, "labels": {}})")
                                       << QStringLiteral("version") << 0;
        // The version must be the number 1; the string "1" is rejected.
        QTest::newRow("version as text") << QByteArray(R"({"version": "1", "labels": {}})")
                                         << QStringLiteral("version") << 0;
        QTest::newRow("labels a list") << QByteArray(R"({"version": 1, "labels": []})")
                                       << QStringLiteral("labels") << 0;
        // A check must map to an object of image name to label word.
        QTest::newRow("check not an object")
            << QByteArray(R"({"version": 1, "labels": {"a": "match"}})") << QStringLiteral("\"a\"") << 0;
        // Label words must match exactly: "matched" is not accepted for "match".
        QTest::newRow("unknown word")
            << QByteArray(R"({"version": 1, "labels": {"a": {"x.png": "matched"}}})")
            << QStringLiteral("x.png") << 0;
    }
    void labels_file_reads_strictly()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QFETCH(int, count);
        const QString dir = fresh_dir(QStringLiteral("labels-read"));
        QVERIFY(test_support::write_file(LabelsFile::path_in(dir), content));
        const LabelsFile file = LabelsFile::read(dir);
        // A file that exists but fails validation still counts as existing, with is_broken set.
        QVERIFY(file.exists());
        QCOMPARE(file.is_broken(), !error.isEmpty());
        if (!error.isEmpty())
            QVERIFY2(file.error().contains(error), qPrintable(file.error()));
        // Broken files report zero labels, even the one whose only fault is a single label word.
        QCOMPARE(file.count(), count);
        if (count == 2) {
            QCOMPARE(file.label(QStringLiteral("a"), QStringLiteral("x.png")), Label::MATCH);
            QCOMPARE(file.label(QStringLiteral("a"), QStringLiteral("d/y.png")), Label::NO_MATCH);
            // An unknown check gives NONE rather than an error.
            QCOMPARE(file.label(QStringLiteral("b"), QStringLiteral("x.png")), Label::NONE);
        }
    }

    void setting_a_label_changes_only_that_label()
    {
        const QString dir = fresh_dir(QStringLiteral("labels-write"));
        QString error;
        // No file exists yet, so clearing a label below must not create one.
        QVERIFY(!LabelsFile::read(dir).exists());
        // Clearing a label that is not there writes nothing.
        QVERIFY(LabelsFile::set_label(dir, QStringLiteral("a"), QStringLiteral("x.png"), Label::NONE, &error));
        QVERIFY(!QFileInfo::exists(LabelsFile::path_in(dir)));

        // The "note" key and check b's label must survive the rewrite that adds a/x.png.
        QVERIFY(test_support::write_file(
            LabelsFile::path_in(dir),
            R"({"version": 1, "note": "keep", "labels": {"b": {"y.png": "nomatch"}}})"));
        QVERIFY(LabelsFile::set_label(dir, QStringLiteral("a"), QStringLiteral("x.png"), Label::MATCH, &error));
        LabelsFile file = LabelsFile::read(dir);
        QVERIFY(!file.is_broken());
        QCOMPARE(file.label(QStringLiteral("a"), QStringLiteral("x.png")), Label::MATCH);
        QCOMPARE(file.label(QStringLiteral("b"), QStringLiteral("y.png")), Label::NO_MATCH);
        const QJsonObject root =
            QJsonDocument::fromJson(test_support::read_file(LabelsFile::path_in(dir))).object();
        QCOMPARE(root.value(QStringLiteral("note")).toString(), QStringLiteral("keep"));

        // The same label again leaves the file byte for byte as it was.
        const QByteArray before = test_support::read_file(LabelsFile::path_in(dir));
        // Narrows the file to owner read/write before the no-op set, so the later real rewrite can
        // show these permissions are kept rather than reset.
        QFile::setPermissions(LabelsFile::path_in(dir), QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(LabelsFile::set_label(dir, QStringLiteral("a"), QStringLiteral("x.png"), Label::MATCH, &error));
        QCOMPARE(test_support::read_file(LabelsFile::path_in(dir)), before);

        // Clearing the last label of a check drops the check.
        QVERIFY(LabelsFile::set_label(dir, QStringLiteral("b"), QStringLiteral("y.png"), Label::NONE, &error));
        file = LabelsFile::read(dir);
        // Only a/x.png remains after b/y.png is cleared.
        QCOMPARE(file.count(), 1);
        QVERIFY(!QJsonDocument::fromJson(test_support::read_file(LabelsFile::path_in(dir)))
                     .object()
                     .value(QStringLiteral("labels"))
                     .toObject()
                     .contains(QStringLiteral("b")));
        // The permissions the user gave the file stay.
        QCOMPARE(QFileInfo(LabelsFile::path_in(dir)).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
    }

    void a_broken_file_is_kept_aside_before_it_is_replaced()
    {
        const QString dir = fresh_dir(QStringLiteral("labels-broken"));
        // "yes" is not an accepted label word, so this file reads as broken.
        const QByteArray broken = "{\"version\": 1, \"labels\": {\"a\": {\"x.png\": \"yes\"}}}";
        QVERIFY(test_support::write_file(LabelsFile::path_in(dir), broken));
        QString error, backup;
        // Setting a label on a broken file replaces it, but first copies the old bytes to the path
        // returned in backup, which must hold them unchanged.
        QVERIFY(LabelsFile::set_label(dir, QStringLiteral("a"), QStringLiteral("z.png"), Label::NO_MATCH,
                                      &error, &backup));
        QVERIFY(!backup.isEmpty());
        QCOMPARE(test_support::read_file(backup), broken);
        const LabelsFile file = LabelsFile::read(dir);
        QVERIFY(!file.is_broken());
        QCOMPARE(file.label(QStringLiteral("a"), QStringLiteral("z.png")), Label::NO_MATCH);
    }

    void an_unwritable_folder_says_so()
    {
        // Root ignores folder write permission, so the failure cannot be provoked there and the
        // test is skipped.
        if (::geteuid() == 0)
            QSKIP("root writes read-only folders");
        const QString dir = fresh_dir(QStringLiteral("labels-readonly"));
        QVERIFY(test_support::write_file(LabelsFile::path_in(dir), R"({"version": 1})"));
        // Takes write permission from the folder only; the labels file itself keeps its
        // permissions.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
        QString error;
        const bool ok =
            LabelsFile::set_label(dir, QStringLiteral("a"), QStringLiteral("x.png"), Label::MATCH, &error);
        // Restores permissions before asserting, so a failing QVERIFY cannot leave a folder that
        // fresh_dir cannot clear on the next run.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!ok);
        QVERIFY(error.contains(QStringLiteral("无法写入")));
        // A failed save leaves the old content untouched.
        QCOMPARE(test_support::read_file(LabelsFile::path_in(dir)), QByteArray(R"({"version": 1})"));
    }

    void similarity_range_data()
    {
        QTest::addColumn<QList<LabelledBest>>("samples");
        QTest::addColumn<std::optional<SimilarityRange>>("range");
        // Nothing labelled gives no range at all.
        QTest::newRow("nothing labelled") << QList<LabelledBest>{} << std::optional<SimilarityRange>();
        // The range runs from one above the best no-match score to the lowest match score: matches
        // 95 and 98 give high 95, no-matches 80 and none give low 81, so a no-match without a
        // score adds nothing to the low side.
        QTest::newRow("between the two")
            << QList<LabelledBest>{{95, true}, {98, true}, {80, false}, {std::nullopt, false}}
            << std::optional<SimilarityRange>(SimilarityRange{true, 81, 95});
        // Adjacent scores leave a single usable value, 90.
        QTest::newRow("one value")
            << QList<LabelledBest>{{90, true}, {89, false}}
            << std::optional<SimilarityRange>(SimilarityRange{true, 90, 90});
        // A no-match scoring above a match leaves no usable similarity, so any is false.
        QTest::newRow("overlap") << QList<LabelledBest>{{85, true}, {90, false}}
                                 << std::optional<SimilarityRange>(SimilarityRange{false, 91, 85});
        // A match that found nothing, or a no-match scoring 100, also leaves no usable similarity.
        QTest::newRow("never matches where it should")
            << QList<LabelledBest>{{std::nullopt, true}}
            << std::optional<SimilarityRange>(SimilarityRange{false, 1, 0});
        QTest::newRow("perfect no-match") << QList<LabelledBest>{{100, false}}
                                          << std::optional<SimilarityRange>(SimilarityRange{false, 101, 100});
        // With only matches the low end is 1: any similarity up to the lowest match score works.
        QTest::newRow("only matches")
            << QList<LabelledBest>{{100, true}}
            << std::optional<SimilarityRange>(SimilarityRange{true, 1, 100});
    }
    void similarity_range()
    {
        QFETCH(QList<LabelledBest>, samples);
        QFETCH(std::optional<SimilarityRange>, range);
        const std::optional<SimilarityRange> got = screen_match::similarity_range(samples);
        QCOMPARE(got.has_value(), range.has_value());
        if (got) {
            QCOMPARE(got->any, range->any);
            // low and high are compared only when any is set; for rows without a range only the
            // flag is checked.
            if (got->any) {
                QCOMPARE(got->low, range->low);
                QCOMPARE(got->high, range->high);
            }
        }
    }

    void folders_list_images_at_any_depth()
    {
        const QString dir = fresh_dir(QStringLiteral("images"));
        // The files hold only "x", so listing goes by name alone: it recurses into subfolders,
        // matches extensions regardless of case, skips other extensions and anything whose own or
        // parent folder name starts with a dot, and returns paths relative to the folder in the
        // order shown.
        for (const char *name : {"b.png", "A.JPG", "sub/c.jpeg", "sub/deeper/d.bmp", "e.webp",
                                 "notes.txt", ".hidden.png", ".cache/f.png", "sub/.g/h.png"})
            QVERIFY(test_support::write_file(dir + QLatin1Char('/') + QLatin1String(name), "x"));
        const ImageListing listing = list_images(dir);
        QVERIFY(listing.error.isEmpty());
        QCOMPARE(listing.paths, (QStringList{QStringLiteral("A.JPG"), QStringLiteral("b.png"),
                                             QStringLiteral("e.webp"), QStringLiteral("sub/c.jpeg"),
                                             QStringLiteral("sub/deeper/d.bmp")}));
        // A missing path and a path to a file each give their own error.
        QVERIFY(list_images(dir + QStringLiteral("/missing")).error.contains(QStringLiteral("不存在")));
        QVERIFY(list_images(dir + QStringLiteral("/b.png")).error.contains(QStringLiteral("不是文件夹")));
    }

    void images_that_cannot_be_had_say_why_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // Each failing row must give a null image and an error containing its own fragment, so
        // each cause can be told apart.
        QTest::newRow("fine") << png(3, 2) << QString();
        QTest::newRow("empty") << QByteArray() << QStringLiteral("为空");
        QTest::newRow("text") << QByteArray("hello, not an image") << QStringLiteral("不是可识别的图像");
        // The size error is expected rather than a decode error, although no pixel data for that
        // size exists.
        QTest::newRow("huge header") << png_claiming(40000, 40000) << QStringLiteral("过大");
        QTest::newRow("too many pixels") << png_claiming(20000, 20000) << QStringLiteral("过大");
        QTest::newRow("cut short") << cut_png() << QStringLiteral("无法解码");
    }
    void images_that_cannot_be_had_say_why()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        // All rows share one path, each overwriting the file of the row before.
        const QString path = test_support::temp_root() + QStringLiteral("/decode/one.png");
        QVERIFY(test_support::write_file(path, bytes));
        const DecodedImage decoded = load_image_file(path);
        if (error.isEmpty()) {
            QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
            QCOMPARE(decoded.image.size(), QSize(3, 2));
        } else {
            QVERIFY(decoded.image.isNull());
            QVERIFY2(decoded.error.contains(error), qPrintable(decoded.error));
        }
        // A path that does not exist gives its own error, checked on every row.
        QVERIFY(load_image_file(path + QStringLiteral(".gone")).error.contains(QStringLiteral("不存在")));
    }
};

QTEST_GUILESS_MAIN(TestCheckFiles)
#include "test_check_files.moc"
