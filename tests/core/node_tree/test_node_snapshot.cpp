/*
 * Checks how a node snapshot is written to and read from one JSON file; a snapshot holds a
 * device's screenshot and UI tree, device details and a time. encode stores the tree bytes as the
 * device sent them. decode checks format, version, screenshot and tree in turn, fills Decoded with
 * the snapshot, the tree as a JSON object and a parsed NodeTree, and otherwise reports a message.
 * Members that only describe the device or the time are read leniently, while a missing or broken
 * screenshot or tree refuses the file. File helpers add existence and size checks, display names
 * and suggested file names.
 */
#include "common/test_support.h"
#include "core/node_tree/node_snapshot.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// A tree as a device writes it: its own member order and spacing, a number where a text was.
const QByteArray DEVICE_TREE = R"({"type":"android.widget.FrameLayout","text":"","children":[
  {"text":"设置","bounds":{"x":40,"y":80,"width":400,"height":100},"clickable":true},
  {"text":42,"desc":"say \"hi\"","children":{}}]})";

// Fills an image with one colour and encodes it as PNG, so the screenshot is real PNG data that
// must compare byte for byte after the round trip.
QByteArray png_of(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return test_support::png_bytes(image);
}

NodeSnapshot sample()
{
    NodeSnapshot snapshot;
    // Quotes in the name check that device text is escaped inside the JSON.
    snapshot.device_name = QStringLiteral("Desk \"phone\"");
    snapshot.device_ip = QStringLiteral("127.0.0.2");
    snapshot.device_port = 46952;
    snapshot.device_id = QStringLiteral("SIM-0000-0001");
    // A fixed offset of 8 hours, which must be written as +08:00 and read back as an equal
    // QDateTime.
    snapshot.taken = QDateTime(QDate(2024, 5, 1), QTime(12, 30, 5), QTimeZone(8 * 3600));
    snapshot.screenshot_png = png_of(QSize(4, 3), Qt::red);
    snapshot.tree_json = DEVICE_TREE;
    return snapshot;
}

// A snapshot file written by hand: the members given replace the sample's.
QByteArray hand_written(const QJsonObject &changes, const QStringList &removed = {})
{
    // Starts from a real encoding, so each refused row differs from a valid file only in the
    // changed members. Writing the object out again also means the tree is no longer in the
    // device's own bytes.
    QJsonObject object = QJsonDocument::fromJson(node_snapshot::encode(sample())).object();
    for (auto it = changes.begin(); it != changes.end(); ++it)
        object.insert(it.key(), it.value());
    for (const QString &key : removed)
        object.remove(key);
    return QJsonDocument(object).toJson();
}

} // namespace

class TestNodeSnapshot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void round_trip_keeps_everything()
    {
        const NodeSnapshot written = sample();
        const QByteArray bytes = node_snapshot::encode(written);
        // The device's tree is in the file as it came, byte for byte.
        QVERIFY(bytes.contains(DEVICE_TREE));
        const QJsonObject object = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(object.value("format").toString(), QStringLiteral("qrv-node-snapshot"));
        QCOMPARE(object.value("version").toInt(), 1);
        QCOMPARE(object.value("taken").toString(), QStringLiteral("2024-05-01T12:30:05+08:00"));
        QCOMPARE(object.value("device").toObject().value("port").toInt(), 46952);

        node_snapshot::Decoded decoded;
        QString error;
        QVERIFY2(node_snapshot::decode(bytes, &decoded, &error), qPrintable(error));
        const NodeSnapshot &read = decoded.snapshot;
        QCOMPARE(read.device_name, written.device_name);
        QCOMPARE(read.device_ip, written.device_ip);
        QCOMPARE(read.device_port, written.device_port);
        QCOMPARE(read.device_id, written.device_id);
        QCOMPARE(read.taken, written.taken);
        QCOMPARE(read.screenshot_png, written.screenshot_png);
        // After decoding, the tree is held only as tree_object with tree_json left empty, and
        // encoding such a snapshot must still work, as the next round trip shows.
        QVERIFY(read.tree_json.isEmpty());
        QCOMPARE(QJsonDocument(read.tree_object), QJsonDocument::fromJson(DEVICE_TREE));
        // Saved again, the tree is the same JSON.
        node_snapshot::Decoded again;
        QVERIFY(node_snapshot::decode(node_snapshot::encode(read), &again, &error));
        QCOMPARE(again.snapshot.tree_object, read.tree_object);
        // Three nodes: the root and its two children. The empty children object of 0/1 adds none,
        // and its numeric text 42 is read as the string "42".
        QCOMPARE(again.tree.size(), 3);
        QCOMPARE(decoded.tree.size(), 3);
        QCOMPARE(decoded.tree.at(1).text, QStringLiteral("设置"));
        QCOMPARE(decoded.tree.at(2).text, QStringLiteral("42"));
        QCOMPARE(decoded.tree.at(2).path, QStringLiteral("0/1"));
    }

    void without_a_screenshot_or_tree()
    {
        // A default snapshot has no screenshot, tree or time, yet it still encodes and decodes.
        NodeSnapshot empty;
        node_snapshot::Decoded decoded;
        QString error;
        QVERIFY2(node_snapshot::decode(node_snapshot::encode(empty), &decoded, &error),
                 qPrintable(error));
        QVERIFY(decoded.snapshot.screenshot_png.isEmpty());
        QVERIFY(decoded.tree.is_empty());
        QVERIFY(!decoded.snapshot.taken.isValid());
        // An invalid time gets a placeholder text instead of an empty string.
        QCOMPARE(node_snapshot::display_time(decoded.snapshot.taken), QStringLiteral("时间未知"));
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // The root plus MAX_NODES empty children is one node over the limit.
        QJsonObject too_many{{"children", QJsonArray()}};
        QJsonArray children;
        for (int i = 0; i < NodeTree::MAX_NODES; ++i)
            children.append(QJsonObject());
        too_many.insert("children", children);

        QTest::newRow("not JSON") << QByteArray("PK\x03\x04 a zip file") << "不是 JSON";
        // Dropping the last ten bytes leaves unbalanced JSON.
        QTest::newRow("cut off") << node_snapshot::encode(sample()).chopped(10) << "不是 JSON";
        QTest::newRow("an array") << QByteArray("[1, 2]") << "不是节点快照";
        QTest::newRow("another format")
            << hand_written({{"format", "qrv-tree"}}) << "不是节点快照: format";
        QTest::newRow("no format") << hand_written({}, {"format"}) << "不是节点快照: format";
        QTest::newRow("version 2") << hand_written({{"version", 2}}) << "不支持的快照版本: 2";
        // The version must be a JSON number. Given as text, it yields the same message with a
        // placeholder where the number would be.
        QTest::newRow("version as text")
            << hand_written({{"version", "1"}}) << "不支持的快照版本: 无";
        QTest::newRow("no screenshot member")
            << hand_written({}, {"screenshot_png_base64"}) << "缺少截图";
        QTest::newRow("screenshot not Base64")
            << hand_written({{"screenshot_png_base64", "iVBOR*w0K"}}) << "截图不是有效的 Base64";
        QTest::newRow("no tree") << hand_written({}, {"tree"}) << "缺少节点树";
        QTest::newRow("tree is a list") << hand_written({{"tree", QJsonArray{1}}})
                                        << "节点树不是 JSON 对象";
        QTest::newRow("tree over the node limit")
            << hand_written({{"tree", too_many}}) << "节点树: 节点超过 100000 个";
    }

    void refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        node_snapshot::Decoded decoded;
        QString error;
        QVERIFY(!node_snapshot::decode(bytes, &decoded, &error));
        // Only the start of the message is compared, so details after it are free to change.
        QVERIFY2(error.startsWith(reason), qPrintable(error));
    }

    void lenient_where_nothing_is_lost()
    {
        // Base64 broken into lines and a device of the wrong kinds, as a hand may write them.
        const QByteArray png = sample().screenshot_png;
        QString lined = QString::fromLatin1(png.toBase64());
        // Inserting at 8 and stepping by 9 leaves lines of eight Base64 characters. decode must
        // skip the breaks and yield the same PNG.
        for (qsizetype at = 8; at < lined.size(); at += 9)
            lined.insert(at, QLatin1Char('\n'));
        const QByteArray bytes = hand_written({{"screenshot_png_base64", lined},
                                               {"device", QJsonObject{{"name", 7}, {"port", "x"}}},
                                               {"taken", "yesterday"}});
        node_snapshot::Decoded decoded;
        QString error;
        QVERIFY2(node_snapshot::decode(bytes, &decoded, &error), qPrintable(error));
        QCOMPARE(decoded.snapshot.screenshot_png, png);
        QCOMPARE(decoded.snapshot.device_name, QString());
        QCOMPARE(decoded.snapshot.device_port, 0);
        QVERIFY(!decoded.snapshot.taken.isValid());
    }

    void files()
    {
        const QString folder = test_support::temp_root() + QStringLiteral("/snapshots");
        const QString path = folder + QStringLiteral("/home.qrvsnap");
        // A file already at the path checks that write_file replaces it.
        QVERIFY(test_support::write_file(path, "old"));
        QString error;
        QVERIFY2(node_snapshot::write_file(path, sample(), &error), qPrintable(error));
        node_snapshot::Decoded decoded;
        QVERIFY2(node_snapshot::read_file(path, &decoded, &error), qPrintable(error));
        QCOMPARE(decoded.tree.size(), 3);

        // A file that cannot be written leaves no half file behind.
        const QString blocked = folder + QStringLiteral("/missing-folder/x.qrvsnap");
        QVERIFY(!node_snapshot::write_file(blocked, sample(), &error));
        QVERIFY2(error.startsWith(QStringLiteral("无法写入")), qPrintable(error));
        // The path is checked after the failure, so any partial file left there would fail the
        // test.
        QVERIFY(!QFile::exists(blocked));

        QVERIFY(!node_snapshot::read_file(folder + QStringLiteral("/none.qrvsnap"), &decoded,
                                          &error));
        QCOMPARE(error, QStringLiteral("文件不存在"));
        // A folder is refused with its own message, distinct from the message for a missing path.
        QVERIFY(!node_snapshot::read_file(folder, &decoded, &error));
        QCOMPARE(error, QStringLiteral("不是文件"));

        // A huge file is refused before it is read (a sparse file costs no disk).
        QFile huge(folder + QStringLiteral("/huge.qrvsnap"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // resize sets the length to one byte over the limit without writing data, so the size
        // check must come before any read.
        QVERIFY(huge.resize(node_snapshot::MAX_FILE_BYTES + 1));
        huge.close();
        QVERIFY(!node_snapshot::read_file(huge.fileName(), &decoded, &error));
        QCOMPARE(error, QStringLiteral("文件超过 160 MiB"));
    }

    void names()
    {
        QCOMPARE(node_snapshot::display_name(QStringLiteral("/a/登录页.qrvsnap")),
                 QStringLiteral("登录页"));
        // The extension is removed regardless of case, while other extensions are kept.
        QCOMPARE(node_snapshot::display_name(QStringLiteral("/a/B.QRVSNAP")), QStringLiteral("B"));
        QCOMPARE(node_snapshot::display_name(QStringLiteral("/a/plain.json")),
                 QStringLiteral("plain.json"));
        NodeSnapshot snapshot = sample();
        // With no time zone given, the file name uses the time exactly as set: 20240501_123005.
        snapshot.taken = QDateTime(QDate(2024, 5, 1), QTime(12, 30, 5));
        // The slash, the colon and the line break must not reach the file name.
        snapshot.device_name = QStringLiteral("a/b:c\n");
        QCOMPARE(node_snapshot::proposed_file_name(snapshot),
                 QStringLiteral("a_b_c_20240501_123005.qrvsnap"));
        // A name of dots alone gets the fixed prefix seen in the expected name.
        snapshot.device_name = QStringLiteral("..");
        QCOMPARE(node_snapshot::proposed_file_name(snapshot),
                 QStringLiteral("snapshot.._20240501_123005.qrvsnap"));
    }
};

QTEST_GUILESS_MAIN(TestNodeSnapshot)
#include "test_node_snapshot.moc"
