/*
 * Unit tests for the script helper layer: first the pure helpers (Lua string escaping, hex and
 * base64, colour and IPv4 number conversions, the Lua string extensions and stringFormat), then
 * ScriptUtils driven against a FakePickerFacade whose recorded calls and register state are
 * inspected after each action. Data-driven checks pair a *_data slot that declares columns and
 * rows with a slot of the same stem that QFETCHes them. initTestCase isolates the environment
 * once, and cleanup restores the base directory after every test because module_list and resources
 * point app_paths at temporary directories. The singleton test depends on get_script_utils keeping
 * its first window until init_script_utils rebinds it.
 */
#include "common/test_support.h"
#include "core/app_paths.h"
#include "core/lua_api/lua_string_extensions.h"
#include "core/lua_api/script_utils.h"
#include "core/lua_api/string_helpers.h"
#include "common/fake_picker_facade.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <lua.hpp>

using namespace string_helpers;

namespace {

// What a Lua double-quoted literal holding `escaped` reads back as.
QString lua_reads_back(const QString &escaped)
{
    // A fresh interpreter per call keeps one row's result from affecting another; it is closed at
    // the end whether or not the chunk compiled.
    lua_State *L = luaL_newstate();
    // The escaped text goes straight between double quotes, so Lua's own lexer does the
    // unescaping; a raw newline or an escape left open makes the chunk fail to compile.
    const QByteArray code = "return \"" + escaped.toUtf8() + "\"";
    // Returned on compile or runtime failure, so a broken escape shows up as a mismatch against
    // the expected text.
    QString result = QStringLiteral("<compile error>");
    // The chunk runs only if it loaded (status 0), with no arguments and one result; pcall traps
    // runtime errors instead of aborting.
    if (luaL_loadstring(L, code.constData()) == 0 && lua_pcall(L, 0, 1, 0) == 0) {
        size_t len = 0;
        // Taking the length from Lua keeps embedded zero bytes, which a plain C-string conversion
        // would cut off.
        const char *s = lua_tolstring(L, -1, &len);
        result = QString::fromUtf8(s, qsizetype(len));
    }
    lua_close(L);
    return result;
}

// The default body is a minimal Lua chunk returning an empty table, so .lua files written with it
// are loadable modules.
void write_file(const QString &path, const QByteArray &data = "return {}")
{
    // Parent directories are created first because QFile::open does not create them.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // On failure QVERIFY returns from this helper only; the calling test still records the
    // failure.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

class TestScriptUtils : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }
    // Runs after every test so a temporary base directory set by one test never leaks into the
    // next.
    void cleanup() { app_paths::set_base_dir(test_support::runtime_dir()); }

    void escape_round_trip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("hello");
        // A literal backslash followed by n, not a newline; unescaping must not turn it into a
        // line break.
        QTest::newRow("backslash n") << QStringLiteral("a\\nb");
        QTest::newRow("quotes") << QStringLiteral("say \"hi\" and 'bye'");
        QTest::newRow("controls") << QStringLiteral("l1\nl2\r\n\tend");
        // The trailing backslash must be doubled, otherwise Lua would read it as escaping the
        // closing quote.
        QTest::newRow("trailing backslash") << QStringLiteral("dir\\");
        QTest::newRow("escaped quote lookalike") << QStringLiteral("\\\"");
        QTest::newRow("chinese") << QStringLiteral("颜色 \"点\"\n");
        // A null QString checks that empty input round-trips as empty.
        QTest::newRow("empty") << QString();
    }
    void escape_round_trip()
    {
        QFETCH(QString, text);
        const QString escaped = escape_lua_string(text);
        // A raw CR or LF inside a double-quoted Lua literal is a compile error, so escaped text
        // must contain neither.
        QVERIFY(!escaped.contains(QLatin1Char('\n')));
        QVERIFY(!escaped.contains(QLatin1Char('\r')));
        // The C++ unescaper and the real Lua lexer must both give back the original text.
        QCOMPARE(unescape_lua_string(escaped), text);
        QCOMPARE(lua_reads_back(escaped), text);
    }

    void escape_order()
    {
        // Backslashes first: a quote's new backslash must not be doubled again.
        QCOMPARE(escape_lua_string(QStringLiteral("\\\"")), QStringLiteral("\\\\\\\""));
        // Tab becomes the two characters \t and a single quote is escaped too, even though the
        // literal uses double quotes.
        QCOMPARE(escape_lua_string(QStringLiteral("\t'")), QStringLiteral("\\t\\'"));
    }

    void hex_conversions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::newRow("prefixed with spaces")
            << QStringLiteral("0x48 0x65") << QByteArray("He") << true;
        QTest::newRow("plain") << QStringLiteral("4865") << QByteArray("He") << true;
        QTest::newRow("backslash x and commas")
            << QStringLiteral("\\x48,\\x65") << QByteArray("He") << true;
        // Three digits cannot form whole bytes, so the text is rejected rather than padded.
        QTest::newRow("odd count") << QStringLiteral("486") << QByteArray() << false;
        QTest::newRow("bad digit") << QStringLiteral("48zz") << QByteArray() << false;
        // A leading sign is not accepted as part of a hex number.
        QTest::newRow("sign is no digit") << QStringLiteral("+1") << QByteArray() << false;
        // Empty input succeeds with empty bytes, which differs from the failure case.
        QTest::newRow("empty") << QString() << QByteArray() << true;
    }
    void hex_conversions()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        const auto result = from_hex(text);
        // has_value is compared before any dereference so a failing row never reads an empty
        // optional.
        QCOMPARE(result.has_value(), ok);
        if (ok)
            QCOMPARE(*result, bytes);
    }

    void to_hex_forms()
    {
        // The default form is uppercase with no separator: 0x0a gives 0A, 0xff gives FF.
        QCOMPARE(to_hex(QByteArray("\x0a\xff", 2)), QStringLiteral("0AFF"));
        // With lowercase and a prefix, the prefix goes before each byte: 0x0a then 0xff.
        QCOMPARE(to_hex(QByteArray("\x0a\xff", 2), false, QStringLiteral("0x")),
                 QStringLiteral("0x0a0xff"));
        // The QString overload encodes the UTF-8 bytes, two for é.
        QCOMPARE(to_hex(QStringLiteral("é")), QStringLiteral("C3A9"));
        QCOMPARE(bytes_to_hex_string(QByteArray("\x01\xab", 2)), QStringLiteral("\\x01\\xab"));
        // Only complete \xHH pairs are taken: the stray a and -, the bad digit in \xg1 and the
        // single-digit \x2 are skipped, leaving 01 AB.
        QCOMPARE(hex_string_to_bytes(QStringLiteral("a\\x01-\\xAB\\xg1\\x2")),
                 QByteArray("\x01\xab", 2));
    }

    void base64()
    {
        // Text is base64-encoded through its UTF-8 bytes.
        QCOMPARE(base64_encode(QStringLiteral("颜色")),
                 QString::fromLatin1(QStringLiteral("颜色").toUtf8().toBase64()));
        const QByteArray binary("\x00\xff\x10", 3);
        // value_or gives a non-matching value on failure; the data includes a zero byte to check
        // binary input.
        QCOMPARE(base64_decode(base64_encode(binary)).value_or(QByteArray("x")), binary);
        // $ is outside the base64 alphabet, so decoding fails.
        QVERIFY(!base64_decode(QStringLiteral("abc$")).has_value());
        // Three characters without padding are rejected rather than accepted as a partial group.
        QVERIFY(!base64_decode(QStringLiteral("abc")).has_value());
        // The LuaStringExtensions wrappers round-trip text, returning the decoded string inside an
        // optional.
        QCOMPARE(LuaStringExtensions::base64Decode(
                     LuaStringExtensions::base64Encode(QStringLiteral("点x"))),
                 std::optional<QString>(QStringLiteral("点x")));
    }

    void colours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::newRow("hash") << QStringLiteral("#0a0b0c") << 10 << 11 << 12;
        QTest::newRow("0x") << QStringLiteral("0x0a0b0c") << 10 << 11 << 12;
        // Repeated leading hash signs are accepted.
        QTest::newRow("hashes") << QStringLiteral("##00FF10") << 0 << 255 << 16;
        // Three-digit shorthand is not expanded; every failure row expects (0, 0, 0).
        QTest::newRow("three digits") << QStringLiteral("#abc") << 0 << 0 << 0;
        QTest::newRow("not hex") << QStringLiteral("#gg0000") << 0 << 0 << 0;
        // Only a lowercase 0x prefix is recognised.
        QTest::newRow("upper X") << QStringLiteral("0X112233") << 0 << 0 << 0;
    }
    void colours()
    {
        QFETCH(QString, text);
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        QCOMPARE(hex_to_rgb(text), std::make_tuple(r, g, b));
        // An all-zero result marks a failure row, so the reverse check is skipped there; mid(2)
        // drops the 0x from rgb_to_hex and the last six input characters are compared
        // case-insensitively.
        if (r || g || b)
            QCOMPARE(rgb_to_hex(r, g, b).mid(2).toLower(), text.right(6).toLower());
    }

    void colour_text()
    {
        // The rgb form lists the three channels: 0x00FF00 is (0, 255, 0).
        QCOMPARE(color_to_string(0x00FF00, QStringLiteral("rgb")), QStringLiteral("(0, 255, 0)"));
        // The dec form is the packed value in decimal: 0xFF00 is 65280.
        QCOMPARE(color_to_string(0x00FF00, QStringLiteral("dec")), QStringLiteral("65280"));
        // The default form is 0x with six uppercase digits.
        QCOMPARE(color_to_string(0x0aff01), QStringLiteral("0x0AFF01"));
        QCOMPARE(rgb_to_hex(1, 2, 3), QStringLiteral("0x010203"));
    }

    void ip_numbers_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<qint64>("value");
        QTest::newRow("loopback") << QStringLiteral("127.0.2.1")
                                  << (qint64(127) << 24) + (0 << 16) + (2 << 8) + 1;
        QTest::newRow("zero") << QStringLiteral("0.0.0.0") << qint64(0);
        QTest::newRow("max") << QStringLiteral("255.255.255.255") << qint64(4294967295LL);
        // Any malformed address, such as too few parts, a non-numeric part or a part above 255,
        // converts to 0.
        QTest::newRow("three parts") << QStringLiteral("1.2.3") << qint64(0);
        QTest::newRow("text part") << QStringLiteral("1.a.3.4") << qint64(0);
        QTest::newRow("byte too large") << QStringLiteral("1.2.3.300") << qint64(0);
    }
    void ip_numbers()
    {
        QFETCH(QString, ip);
        QFETCH(qint64, value);
        QCOMPARE(ip_to_long(ip), value);
        // Zero is both the failure value and a real address, so the reverse check runs only for
        // the genuine 0.0.0.0.
        if (value != 0 || ip == QLatin1String("0.0.0.0"))
            QCOMPARE(long_to_ip(value), ip);
    }

    void string_extensions()
    {
        // The default separator is a comma and empty fields between separators are kept.
        QCOMPARE(LuaStringExtensions::split(QStringLiteral("a,,b")),
                 (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
        QCOMPARE(LuaStringExtensions::split(QStringLiteral("a.b"), QStringLiteral(".")),
                 (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(LuaStringExtensions::ltrim(QStringLiteral("  a b  ")), QStringLiteral("a b  "));
        QCOMPARE(LuaStringExtensions::rtrim(QStringLiteral("  a b  ")), QStringLiteral("  a b"));
        QCOMPARE(LuaStringExtensions::replace(QStringLiteral("a.b.c"), QStringLiteral("."),
                                              QStringLiteral("::")),
                 QStringLiteral("a::b::c"));
        // An empty search string leaves the text unchanged.
        QCOMPARE(
            LuaStringExtensions::replace(QStringLiteral("abc"), QString(), QStringLiteral("x")),
            QStringLiteral("abc"));
        // 200 draws from two characters; missing one of them has probability 2 in 2^200, so both
        // are expected.
        const QString drawn = LuaStringExtensions::random(QStringLiteral("xy"), 200);
        QCOMPARE(drawn.size(), 200);
        QVERIFY(drawn.contains(QLatin1Char('x')) && drawn.contains(QLatin1Char('y')));
        // Removing both alphabet characters leaves nothing, so only characters from the alphabet
        // were drawn.
        QCOMPARE(QString(drawn).remove(QLatin1Char('x')).remove(QLatin1Char('y')), QString());
        // An empty alphabet yields an empty string, not five characters.
        QCOMPARE(LuaStringExtensions::random(QString(), 5), QString());
        QCOMPARE(LuaStringExtensions::fromHex(QStringLiteral("zz")), std::nullopt);
    }

    void string_format_data()
    {
        QTest::addColumn<QString>("fmt");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("expected");
        // %06X pads 0xFF00 to 00FF00.
        QTest::newRow("printf") << QStringLiteral("%d, %d, 0x%06X") << QVariantList{12, 34, 0xFF00}
                                << QStringLiteral("12, 34, 0x00FF00");
        QTest::newRow("float and text")
            << QStringLiteral("%.2f %s %%") << QVariantList{1.005, QStringLiteral("ok")}
            << QStringLiteral("1.00 ok %");
        // The printf pass is not used here, so {} placeholders take the arguments in order and %d
        // stays literal.
        QTest::newRow("too few args uses braces")
            << QStringLiteral("{} and {} at %d")
            << QVariantList{QStringLiteral("a"), QStringLiteral("b")}
            << QStringLiteral("a and b at %d");
        // Indexed braces may repeat: {0} is used twice.
        QTest::newRow("text for number uses braces")
            << QStringLiteral("{0}-{1}-{0} %d") << QVariantList{QStringLiteral("x"), 2}
            << QStringLiteral("x-2-x %d");
        // A brace index beyond the arguments is left as written.
        QTest::newRow("missing brace arg stays")
            << QStringLiteral("{3}") << QVariantList{1} << QStringLiteral("{3}");
        // With no arguments, %% still collapses to a single %.
        QTest::newRow("no directives no args")
            << QStringLiteral("100%% plain") << QVariantList{} << QStringLiteral("100% plain");
    }
    void string_format()
    {
        QFETCH(QString, fmt);
        QFETCH(QVariantList, args);
        QFETCH(QString, expected);
        QCOMPARE(ScriptUtils::stringFormat(fmt, args), expected);
    }

    // Numbered index: the row number, with 0 and 10 both the tenth row and 11.. the extras.
    void numbered_index_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("store_index"); // -1: names nothing
        QTest::newRow("row 1") << 1 << 0;
        QTest::newRow("row 9") << 9 << 8;
        QTest::newRow("row 0") << 0 << 9;
        QTest::newRow("ten is row 0") << 10 << 9;
        QTest::newRow("first extra") << 11 << 10;
        QTest::newRow("second extra") << 12 << 11;
        QTest::newRow("missing extra") << 13 << -1;
        QTest::newRow("negative") << -1 << -1;
    }
    void numbered_index()
    {
        QFETCH(int, number);
        QFETCH(int, store_index);
        FakePickerFacade fake;
        // Twelve registers means ten base ones and two extras; register i gets x 100+i and colour
        // i, so the colour identifies the store index.
        for (int i = 0; i < 12; ++i)
            fake.registers.pick_to_next(100 + i, 200 + i, i);
        ScriptUtils utils(&fake);
        const PosColor read = utils.readColorRegister(number);
        if (store_index < 0) {
            // Numbers that map to no register read back undefined, and nothing else is checked.
            QVERIFY(read.isUndef());
            return;
        }
        QCOMPARE(read.x, 100 + store_index);
        QCOMPARE(read.getRGB(), store_index);
        // The channels 0x12, 0x34, 0x56 pack into 0x123456.
        utils.writeColorRegisterRGB(number, 1, 2, 0x12, 0x34, 0x56);
        QCOMPARE(fake.registers.get_register(store_index)->getRGB(), 0x123456);
        // Writing an existing register updates it in place; the total stays 12.
        QCOMPARE(fake.registers.get_total_count(), 12);
        const std::optional<PosColor> label = utils.getColorLabelColor(number);
        // Colour labels exist only for the ten base registers.
        QCOMPARE(label.has_value(), store_index < 10);
    }

    void extra_write_and_clear()
    {
        FakePickerFacade fake;
        fake.open_test_image(50, 50);
        // Filling all ten base registers makes the next pick the first extra.
        for (int i = 0; i < 10; ++i)
            fake.registers.pick_to_next(i, i, i);
        fake.cursor = QPoint(3, 4);
        ScriptUtils utils(&fake);
        // The returned store index 10 is addressed as number 11.
        QCOMPARE(utils.pickToExtraColorRegister(), 10);
        QCOMPARE(utils.readColorRegister(11).getRGB(), FakePickerFacade::colour_at(3, 4));
        // Number 12 is the next extra slot, so writing there appends.
        utils.writeColorRegister(12, 5, 6, 0xFF0000);
        QCOMPARE(utils.getExtraColorRegistersCount(), 2);
        // Writing -1 for every field deletes extra 11; the former number 12 moves down to 11, as
        // the next read shows.
        utils.writeColorRegister(11, -1, -1, -1);
        QCOMPARE(utils.getExtraColorRegistersCount(), 1);
        QCOMPARE(utils.readColorRegister(11).getRGB(), 0xFF0000);
        utils.clearColorRegister(11);
        QCOMPARE(utils.getExtraColorRegistersCount(), 0);
        // Clearing with no extras left is a no-op.
        utils.clearColorRegister(11);
        QCOMPARE(utils.getExtraColorRegistersCount(), 0);
        // A base register cleared through its number becomes undefined.
        utils.clearColorRegister(10);
        QVERIFY(fake.registers.get_register(9)->isUndef());
        // At least four refreshes are expected from the changes above; the exact count is not
        // pinned.
        QVERIFY(fake.refresh_count >= 4);
        // Off the image nothing is picked.
        fake.cursor = QPoint(-5, 0);
        // A cursor off the image picks nothing and returns -1.
        QCOMPARE(utils.pickToExtraColorRegister(), -1);
    }

    void mark_index_data()
    {
        QTest::addColumn<int>("mark");
        QTest::addColumn<int>("base"); // -1 master or nothing
        QTest::addColumn<bool>("master");
        QTest::newRow("0 is the tenth") << 0 << 9 << false;
        QTest::newRow("1 is the first") << 1 << 0 << false;
        QTest::newRow("9") << 9 << 8 << false;
        QTest::newRow("10 master") << 10 << -1 << true;
        QTest::newRow("11 nothing") << 11 << -1 << false;
        QTest::newRow("-1 nothing") << -1 << -1 << false;
    }
    void mark_index()
    {
        QFETCH(int, mark);
        QFETCH(int, base);
        QFETCH(bool, master);
        FakePickerFacade fake;
        ScriptUtils utils(&fake);
        // The master flag starts true so turning it off is visible.
        fake.registers.set_mark_master(true);
        utils.setMarkSelected(mark, false);
        // The marker refreshes once for every row, even numbers that name nothing.
        QCOMPARE(fake.marker_count, 1);
        QCOMPARE(fake.registers.mark_master(), !master);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(fake.registers.is_mark_visible(i), i != base);
        // A mark button update is recorded only when a base mark was named.
        QCOMPARE(fake.mark_buttons.size(), base >= 0 ? 1 : 0);
        QCOMPARE(utils.isMarkSelected(mark), false);
        utils.setMarkSelected(mark, true);
        // Setting true reads back selected only where the number maps to a base mark or the
        // master.
        QCOMPARE(utils.isMarkSelected(mark), base >= 0 || master);
    }

    void colour_labels()
    {
        FakePickerFacade fake;
        ScriptUtils utils(&fake);
        // Store index 9, addressed as number 0 or 10, gets a colour before labels are set.
        fake.registers.pick_to_register(9, 1, 1, 0x10);
        utils.setColorLabelColor(0, 0xABCDEF);
        // Numbers 11 and -1 name no base register, so neither records a label call.
        utils.setColorLabelColor(11, 0x111111);
        utils.setColorLabelColor(-1, 0x111111);
        QCOMPARE(fake.labels.size(), 1);
        QCOMPARE(fake.labels.first().first, 9);
        QCOMPARE(fake.registers.get_color_label(9), std::optional<int>(0xABCDEF));
        QVERIFY(utils.getColorLabelColor(10).has_value());
        // Number 1 maps to store index 0, which has no label.
        QVERIFY(!utils.getColorLabelColor(1).has_value());
        // Clearing through number 10 removes the label at index 9 and records a nullopt label
        // call.
        utils.clearColorLabelColor(10);
        QCOMPARE(fake.registers.get_color_label(9), std::nullopt);
        QCOMPARE(fake.labels.last().second, std::nullopt);
    }

    void corners_and_view()
    {
        FakePickerFacade fake;
        ScriptUtils utils(&fake);
        // Without an image the scale is 1.0, there is no panel offset and the size is 0x0.
        QCOMPARE(utils.getImageScale(), 1.0);
        QCOMPARE(utils.getImagePanelOffset(), std::nullopt);
        QCOMPARE(utils.getImageSize(), QSize(0, 0));
        utils.setPosSXY(10, 20);
        const PosColor s = utils.getPosS();
        QCOMPARE(s.x, 10);
        QCOMPARE(s.y, 20);
        // With no image the corner keeps its position but its colour is undefined, shown by r -1.
        QCOMPARE(s.r, -1);
        QCOMPARE(fake.region_count, 1);
        fake.open_test_image(30, 20);
        utils.setImageScale(2.5);
        QCOMPARE(utils.getImageScale(), 2.5);
        QCOMPARE(utils.getImageSize(), QSize(30, 20));
        utils.moveTo(7, 8);
        // moveTo asks the facade to centre the view on the point.
        QCOMPARE(fake.centred, QList<QPoint>{QPoint(7, 8)});
        QCOMPARE(utils.getPixel(2, 3).getRGB(), FakePickerFacade::colour_at(2, 3));
        // x 40 lies outside the 30-pixel width, so the colour is 0.
        QCOMPARE(utils.getColor(40, 3).getRGB(), 0);
    }

    void module_list()
    {
        QTemporaryDir dir;
        // Only a.lua is a direct module; the .txt file is ignored and sub/b.lua appears only when
        // listing recursively.
        write_file(dir.filePath(QStringLiteral("scripts/lib/a.lua")));
        write_file(dir.filePath(QStringLiteral("scripts/lib/notes.txt")));
        write_file(dir.filePath(QStringLiteral("scripts/lib/sub/b.lua")));
        // The dotted name scripts.lib resolves to scripts/lib under this base directory.
        app_paths::set_base_dir(dir.path());
        ScriptUtils utils(nullptr);
        QCOMPARE(utils.getModuleList(QStringLiteral("scripts.lib")),
                 QStringList{QStringLiteral("a")});
        QStringList all = utils.getModuleList(QStringLiteral("scripts.lib"), true);
        // Sorting removes any dependence on directory traversal order.
        all.sort();
        QCOMPARE(all, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        // The link back to the parent creates a cycle; a recursive listing must still end with the
        // same two modules.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("scripts/lib")),
                            dir.filePath(QStringLiteral("scripts/lib/sub/loop"))));
        QCOMPARE(utils.getModuleList(QStringLiteral("scripts.lib"), true).size(), 2);
        // A missing directory gives an empty list rather than a failure.
        QVERIFY(utils.getModuleList(QStringLiteral("scripts.missing"), true).isEmpty());
    }

    void resources()
    {
        QTemporaryDir dir;
        write_file(dir.filePath(QStringLiteral("resources/icon.bin")), QByteArray("\x01\x02", 2));
        // secret.txt lies outside resources and is used to check that reads stay inside that
        // directory.
        write_file(dir.filePath(QStringLiteral("secret.txt")), "secret");
        app_paths::set_base_dir(dir.path());
        ScriptUtils utils(nullptr);
        QCOMPARE(utils.getResourceData(QStringLiteral("icon.bin")),
                 std::optional<QByteArray>(QByteArray("\x01\x02", 2)));
        QCOMPARE(utils.getResourceData(QStringLiteral("missing.bin")), std::nullopt);
        // A parent-directory path, an absolute path to an existing file and an empty name all
        // return nullopt.
        QCOMPARE(utils.getResourceData(QStringLiteral("../secret.txt")), std::nullopt);
        QCOMPARE(utils.getResourceData(dir.filePath(QStringLiteral("secret.txt"))), std::nullopt);
        QCOMPARE(utils.getResourceData(QString()), std::nullopt);
    }

    void dialogs_and_log()
    {
        FakePickerFacade fake;
        ScriptUtils utils(&fake);
        utils.alert(QStringLiteral("m"));
        utils.alertWarn(QStringLiteral("w"));
        // alert and alertWarn use fixed default titles; alertError takes its title from the second
        // argument.
        utils.alertError(QStringLiteral("e"), QStringLiteral("T"));
        // The fake returns this answer from the confirm dialog.
        fake.confirm_answer = true;
        QVERIFY(utils.confirm(QStringLiteral("sure?")));
        QCOMPARE(fake.boxes.size(), 4);
        QCOMPARE(fake.boxes[0].title, QStringLiteral("提示"));
        QCOMPARE(fake.boxes[1].title, QStringLiteral("警告"));
        QCOMPARE(fake.boxes[1].kind, PickerFacade::MessageKind::Warning);
        QCOMPARE(fake.boxes[2].title, QStringLiteral("T"));
        QCOMPARE(fake.boxes[3].title, QStringLiteral("确认"));
        // Data that is not an image still shows a box with the default title and a null image.
        utils.alertShowImageData(QByteArray("not an image"));
        QVERIFY(fake.image_boxes.last().second.isNull());
        QCOMPARE(fake.image_boxes.last().first, QStringLiteral("图像"));
        utils.printWarn(QStringLiteral("careful"));
        // printWarn logs at the Warn level.
        QCOMPARE(fake.logs.last().first, LogLevel::Warn);
    }

    void singleton()
    {
        FakePickerFacade first;
        FakePickerFacade second;
        // The first call creates the shared instance bound to this window.
        ScriptUtils *utils = get_script_utils(&first);
        QVERIFY(utils);
        QCOMPARE(utils->window(), &first);
        // A later call with a different window returns the existing instance unchanged.
        QCOMPARE(get_script_utils(&second)->window(), &first);
        // init_script_utils rebinds the shared instance to the new window; the argument-free
        // getter then returns it.
        QCOMPARE(init_script_utils(&second).window(), &second);
        QCOMPARE(get_script_utils()->window(), &second);
    }
};

// Runs without a GUI application; the moc include is needed because the Q_OBJECT class is defined
// in this .cpp.
QTEST_GUILESS_MAIN(TestScriptUtils)
#include "test_script_utils.moc"
