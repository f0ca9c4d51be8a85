/*
 * Checks KeymapHandler against FakePickerFacade, a fake that records what the handler asks of the
 * picker: registers, cursor, clipboard, opened sources and counters for commands. Each test builds
 * a facade, optionally opens a test image, wraps it in a handler and sends it key events, either
 * through `press` or as full QKeyEvents with scan code, native key and text. The expected register
 * contents are compared as text through `point_text`, and the assertions cover key and modifier
 * conversion, digit-row picking, corner registers, clipboard point parsing and custom bindings.
 */
#include "common/fake_picker_facade.h"
#include "common/test_support.h"
#include "core/keymap/keymap_handler.h"
#include "core/keymap/virtual_keys.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QtTest>

namespace {

// Builds a bare key press with no scan code or text and returns whether the handler reports it as
// handled.
bool press(KeymapHandler &handler, int qt_key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, qt_key, mods);
    return handler.handle(&event);
}

// Gives "-" for an unset register; otherwise "x,y,rrggbb" with the colour as six lower-case hex
// digits, so 0x5060B prints as 05060b.
QString point_text(const PosColorPtr &p)
{
    return p->isUndef() ? QStringLiteral("-")
                        : QStringLiteral("%1,%2,%3")
                              .arg(p->x)
                              .arg(p->y)
                              .arg(p->getRGB(), 6, 16, QLatin1Char('0'));
}

} // namespace

class TestKeymap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void key_conversion_data()
    {
        QTest::addColumn<int>("qt_key");
        QTest::addColumn<int>("vk");
        QTest::addColumn<int>("back");
        // Return and Enter both map to 13, and 13 maps back to Enter, so Return does not survive
        // the round trip.
        QTest::newRow("return") << int(Qt::Key_Return) << 13 << int(Qt::Key_Enter);
        QTest::newRow("enter") << int(Qt::Key_Enter) << 13 << int(Qt::Key_Enter);
        QTest::newRow("digit 0") << int(Qt::Key_0) << 48 << int(Qt::Key_0);
        QTest::newRow("Z") << int(Qt::Key_Z) << 90 << int(Qt::Key_Z);
        QTest::newRow("F12") << int(Qt::Key_F12) << 123 << int(Qt::Key_F12);
        QTest::newRow("left") << int(Qt::Key_Left) << 37 << int(Qt::Key_Left);
        QTest::newRow("apostrophe") << int(Qt::Key_Apostrophe) << 222 << int(Qt::Key_Apostrophe);
        QTest::newRow("back quote") << int(Qt::Key_QuoteLeft) << 192 << int(Qt::Key_QuoteLeft);
        // Keys outside the table map to 0, and 0 maps back to 0.
        QTest::newRow("F13 not covered") << int(Qt::Key_F13) << 0 << 0;
        QTest::newRow("volume not covered") << int(Qt::Key_VolumeUp) << 0 << 0;
    }
    void key_conversion()
    {
        QFETCH(int, qt_key);
        QFETCH(int, vk);
        QFETCH(int, back);
        QCOMPARE(virtual_keys::qt_key_to_vk(qt_key), vk);
        QCOMPARE(virtual_keys::vk_to_qt_key(vk), back);
    }

    void modifier_slots()
    {
        // No modifiers gives slot 1, one above the modifier value.
        QCOMPARE(Modifiers::from_qt(Qt::NoModifier).to_lua_index(), 1);
        QCOMPARE(Modifiers::from_qt(Qt::ShiftModifier | Qt::ControlModifier).value, 3);
        // The test fixes exact values for these combinations: Shift with Control gives 3, and
        // Meta, Alt and Keypad together give 12.
        QCOMPARE(Modifiers::from_qt(Qt::MetaModifier | Qt::AltModifier | Qt::KeypadModifier).value,
                 12);
    }

    void digits_pick_into_the_row_that_shows_them()
    {
        FakePickerFacade f;
        f.open_test_image(50, 50);
        KeymapHandler k(f);
        f.cursor = QPoint(3, 4);
        // Key 1 picks into register 0 and key 0 into register 9, following the keyboard row rather
        // than the digit's value.
        QVERIFY(press(k, Qt::Key_1));
        f.cursor = QPoint(5, 6);
        QVERIFY(press(k, Qt::Key_0));
        // The expected colours are the ones the test image holds at those points.
        QCOMPARE(point_text(f.registers.get_register(0)), QStringLiteral("3,4,030407"));
        QCOMPARE(point_text(f.registers.get_register(9)), QStringLiteral("5,6,05060b"));
        // Shift with a digit clears that digit's register and leaves the others set.
        QVERIFY(press(k, Qt::Key_0, Qt::ShiftModifier));
        QVERIFY(f.registers.get_register(9)->isUndef());
        QVERIFY(!f.registers.get_register(0)->isUndef());
    }

    // Key events as the window system delivers them. X reports Shift+1 as '!' (and the native
    // key as the shifted keysym), so only the key's position names the digit; on layouts whose
    // digit row gives the digits with Shift the key itself is the digit.
    void shifted_digit_row_clears_data()
    {
        QTest::addColumn<int>("qt_key");
        QTest::addColumn<int>("mods");
        // Scan codes 10 to 19 are the digit-row positions here: 10 is the 1 key, 14 the 5 key and
        // 19 the 0 key; 61 is a key outside that row.
        QTest::addColumn<quint32>("scan_code");
        QTest::addColumn<quint32>("native_key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // registers 0, 4 and 9 afterwards
        const int shift = int(Qt::ShiftModifier);
        QTest::newRow("X: Shift+1 is '!'")
            << int(Qt::Key_Exclam) << shift << 10u << 0x21u << "!" << "-,set,set";
        QTest::newRow("X: Shift+5 is '%'")
            << int(Qt::Key_Percent) << shift << 14u << 0x25u << "%" << "set,-,set";
        QTest::newRow("X: Shift+0 is ')'")
            << int(Qt::Key_ParenRight) << shift << 19u << 0x29u << ")" << "set,set,-";
        QTest::newRow("Shift gives the digit itself")
            << int(Qt::Key_1) << shift << 10u << 0x31u << "1" << "-,set,set";
        // Same key and text as the first row, but the scan code lies outside the digit row, so
        // nothing is cleared.
        QTest::newRow("'!' from a key beside the digit row")
            << int(Qt::Key_Exclam) << shift << 61u << 0x21u << "!" << "set,set,set";
    }
    void shifted_digit_row_clears()
    {
        QFETCH(int, qt_key);
        QFETCH(int, mods);
        QFETCH(quint32, scan_code);
        QFETCH(quint32, native_key);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        FakePickerFacade f;
        f.open_test_image(20, 20);
        KeymapHandler k(f);
        for (const int index : {0, 4, 9})
            f.registers.pick_to_register(index, index, 1, 0x102030);
        const QKeyEvent event(QEvent::KeyPress, qt_key, Qt::KeyboardModifiers(mods), scan_code,
                              native_key, 1, text);
        // A row counts as handled only if it expects a register to be cleared.
        const bool cleared = expected.contains(QLatin1Char('-'));
        QCOMPARE(k.handle(&event), cleared);
        QStringList got;
        for (const int index : {0, 4, 9})
            got << (f.registers.get_register(index)->isUndef() ? "-" : "set");
        QCOMPARE(got.join(','), expected);
    }

    // A layout whose unshifted digit row types symbols ('&' on the 1 key) still picks by digit.
    void unshifted_digit_row_picks_by_position()
    {
        FakePickerFacade f;
        f.open_test_image(20, 20);
        f.cursor = QPoint(3, 4);
        KeymapHandler k(f);
        // Scan code 10 with no modifier picks into register 0 even though the key and text are
        // '&'.
        const QKeyEvent ampersand(QEvent::KeyPress, Qt::Key_Ampersand, Qt::NoModifier, 10, 0x26,
                                  0, QStringLiteral("&"));
        QVERIFY(k.handle(&ampersand));
        QCOMPARE(point_text(f.registers.get_register(0)), QStringLiteral("3,4,030407"));
    }

    // With no image tab open only the clipboard commands have anything to act on.
    void without_an_image_only_the_clipboard_keys_run_data()
    {
        QTest::addColumn<int>("qt_key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<bool>("opens");
        // Only W and Ctrl+V open the clipboard image; every other key leaves the facade untouched
        // and is reported as unhandled.
        QTest::newRow("W") << int(Qt::Key_W) << 0 << true;
        QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier) << true;
        QTest::newRow("A") << int(Qt::Key_A) << 0 << false;
        QTest::newRow("F") << int(Qt::Key_F) << 0 << false;
        QTest::newRow("Z") << int(Qt::Key_Z) << 0 << false;
        QTest::newRow("1") << int(Qt::Key_1) << 0 << false;
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier) << false;
    }
    void without_an_image_only_the_clipboard_keys_run()
    {
        QFETCH(int, qt_key);
        QFETCH(int, mods);
        QFETCH(bool, opens);
        FakePickerFacade f;
        // A clipboard image exists, so the clipboard keys have something to open.
        f.clipboard_image = QImage(5, 6, QImage::Format_RGB32);
        f.clipboard_image.fill(Qt::red);
        // A set register and a set corner A show that the keys refused here do not touch picker
        // state either.
        f.registers.pick_to_register(0, 1, 1, 0x010101);
        f.setRegA(7, 8);
        KeymapHandler k(f);
        const QKeyEvent event(QEvent::KeyPress, qt_key, Qt::KeyboardModifiers(mods));
        QCOMPARE(k.handle_without_image(&event), opens);
        QCOMPARE(f.opened, opens ? QStringList{QStringLiteral("Clipboard")} : QStringList());
        QCOMPARE(f.make_count, 0);
        QCOMPARE(f.closed_image_tabs, 0);
        QVERIFY(!f.registers.get_register(0)->isUndef());
        QCOMPARE(f.getRegA(), QPoint(7, 8));
    }

    void unbound_combinations_are_not_handled()
    {
        FakePickerFacade f;
        KeymapHandler k(f);
        // Without an open image these combinations are reported as unhandled.
        QVERIFY(!press(k, Qt::Key_1, Qt::ShiftModifier | Qt::ControlModifier));
        QVERIFY(!press(k, Qt::Key_F13));
        QVERIFY(!press(k, Qt::Key_Q));
    }

    void register_replaces_and_unregister_removes()
    {
        FakePickerFacade f;
        KeymapHandler k(f);
        const int before = k.get_all_bindings().size();
        int runs = 0;
        k.register_binding(
            'F', Modifiers::NONE, [&runs] { ++runs; }, QStringLiteral("mine"));
        QCOMPARE(k.get_all_bindings().size(), before);
        QCOMPARE(k.get_binding('F', Modifiers::NONE)->description, QStringLiteral("mine"));
        QVERIFY(press(k, Qt::Key_F));
        QCOMPARE(runs, 1);
        // The replaced default action, which raises make_count in commands_reach_the_facade, must
        // not run.
        QCOMPARE(f.make_count, 0);
        QVERIFY(k.unregister('F', Modifiers::NONE));
        // A second unregister finds nothing and returns false.
        QVERIFY(!k.unregister('F', Modifiers::NONE));
        QVERIFY(!press(k, Qt::Key_F));
    }

    void failing_action_is_logged_and_not_handled()
    {
        FakePickerFacade f;
        KeymapHandler k(f);
        k.register_binding(
            'Q', Modifiers::NONE, [] { throw std::runtime_error("boom"); }, QStringLiteral("bad"));
        QVERIFY(!press(k, Qt::Key_Q));
        QCOMPARE(f.logs.size(), 1);
        QCOMPARE(f.logs.first().second, QStringLiteral("Keymap action error - bad: boom"));
    }

    void corners_copy_swap_and_erase()
    {
        FakePickerFacade f;
        f.open_test_image(400, 400);
        KeymapHandler k(f);
        f.cursor = QPoint(10, 20);
        // A, S, X and C store the cursor into corners A, S, X and C in turn.
        press(k, Qt::Key_A);
        f.cursor = QPoint(30, 40);
        press(k, Qt::Key_S);
        f.cursor = QPoint(1, 2);
        press(k, Qt::Key_X);
        f.cursor = QPoint(3, 4);
        press(k, Qt::Key_C);
        press(k, Qt::Key_D);
        // D copies corners A and S as "left, top, right, bottom", and Shift+D does the same for X
        // and C.
        QCOMPARE(f.clipboard, QStringLiteral("10, 20, 30, 40"));
        press(k, Qt::Key_D, Qt::ShiftModifier);
        QCOMPARE(f.clipboard, QStringLiteral("1, 2, 3, 4"));
        // After E, corner A holds X's old value (1, 2) and corner C holds S's old value (30, 40).
        press(k, Qt::Key_E);
        QCOMPARE(f.getRegA(), QPoint(1, 2));
        QCOMPARE(f.getRegC(), QPoint(30, 40));
        press(k, Qt::Key_S, Qt::ShiftModifier);
        QCOMPARE(f.cursor, QPoint(3, 4));
        // Shift+E resets corners A and S to (0, 0).
        press(k, Qt::Key_E, Qt::ShiftModifier);
        QCOMPARE(f.getRegA(), QPoint(0, 0));
        QCOMPARE(f.getRegS(), QPoint(0, 0));
    }

    void arrows_move_the_cursor()
    {
        FakePickerFacade f;
        f.open_test_image(100, 100);
        KeymapHandler k(f);
        f.cursor = QPoint(50, 50);
        press(k, Qt::Key_Up);
        press(k, Qt::Key_Right, Qt::ShiftModifier);
        press(k, Qt::Key_Left, Qt::ControlModifier);
        // Up moves one row (50 to 49), and the Shift+Right and Ctrl+Left presses together move x
        // by -9.
        QCOMPARE(f.cursor, QPoint(41, 49));
    }

    void repick_and_move_list()
    {
        FakePickerFacade f;
        f.open_test_image(100, 100);
        KeymapHandler k(f);
        f.registers.pick_to_register(2, 10, 10, 0x111111);
        f.registers.pick_to_register(5, 20, 15, 0x222222);
        f.registers.add_extra(PosColor::from_xy_rgb(1, 1, 0x333333));
        f.cursor = QPoint(12, 13);
        // M shifts the set registers so that register 2, the first one set, lands on the cursor:
        // the offset (+2, +3) also takes register 5 from (20, 15) to (22, 18). Colours are kept.
        press(k, Qt::Key_M);
        QCOMPARE(point_text(f.registers.get_register(2)), QStringLiteral("12,13,111111"));
        QCOMPARE(point_text(f.registers.get_register(5)), QStringLiteral("22,18,222222"));
        // Index 10 is past the ten digit registers and shows the extra point, which M leaves at
        // (1, 1).
        QCOMPARE(point_text(f.registers.get_register(10)), QStringLiteral("1,1,333333"));
        f.cursor = QPoint(7, 8);
        // R repicks register 5 at the cursor, colour included, and leaves register 2 as it was.
        press(k, Qt::Key_R);
        QCOMPARE(point_text(f.registers.get_register(5)), QStringLiteral("7,8,07080f"));
        QCOMPARE(point_text(f.registers.get_register(2)), QStringLiteral("12,13,111111"));
    }

    void clipboard_points_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("first_three");
        const QStringList untouched{"-", "-", "-"};
        // Spaces around the commas are allowed, colours with or without 0x are read, and the
        // output is lower-case.
        QTest::newRow("two points") << "{12 , 34 ,0xff00ff}, {5,6,00ABCD}"
                                    << QStringList{"12,34,ff00ff", "5,6,00abcd", "-"};
        QTest::newRow("code is refused") << "for i=1,2 do tap(1,2,0xff) end" << untouched;
        // Text containing `format` is refused just like a loop, and no register is changed.
        QTest::newRow("format counts as code") << "format 1,2,0xff" << untouched;
        QTest::newRow("nothing found") << "hello, world" << untouched;
        QTest::newRow("empty") << "" << untouched;
        QTest::newRow("wide colour keeps low bytes")
            << "1,2,0x123456789" << QStringList{"1,2,456789", "-", "-"};
    }
    void clipboard_points()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, first_three);
        FakePickerFacade f;
        KeymapHandler k(f);
        f.clipboard = text;
        // Shift+R loads points from the clipboard text into registers from 0 upward.
        press(k, Qt::Key_R, Qt::ShiftModifier);
        QStringList got;
        for (int i = 0; i < 3; ++i)
            got << point_text(f.registers.get_register(i));
        QCOMPARE(got, first_three);
    }

    void clipboard_points_take_ten_and_survive_huge_text()
    {
        FakePickerFacade f;
        KeymapHandler k(f);
        QString text;
        // Fifteen points "i,i+100,0x0000ii"; the ninth index gives "9,109,0x000009".
        for (int i = 0; i < 15; ++i)
            text += QStringLiteral("%1,%2,0x0000%3 ")
                        .arg(i)
                        .arg(i + 100)
                        .arg(i, 2, 10, QLatin1Char('0'));
        QVERIFY(k.load_points_from_text(text));
        QCOMPARE(point_text(f.registers.get_register(9)), QStringLiteral("9,109,000009"));
        // Only ten points are kept, in registers 0 to 9; the other five are dropped rather than
        // put in the extra list.
        QCOMPARE(f.registers.get_extra_list().size(), 0);

        // A long run of digits and commas with no point in it must not blow up the scan.
        const QString hostile = QString(2'000'000, QLatin1Char('7')) + QStringLiteral(",") +
                                QString(1'000'000, QLatin1Char('8'));
        QVERIFY(!k.load_points_from_text(hostile));
    }

    void copy_selection_or_whole_image()
    {
        FakePickerFacade f;
        f.open_test_image(100, 80);
        KeymapHandler k(f);
        f.setRegA(10, 10);
        f.setRegS(10, 50);
        // A at (10, 10) and S at (10, 50) have no width, so Ctrl+C copies the whole 100 x 80
        // image.
        press(k, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(100, 80));
        f.setRegS(40, 50);
        press(k, Qt::Key_C, Qt::ControlModifier);
        // With S at (40, 50) the copied region is 30 x 40.
        QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(30, 40));
    }

    void commands_reach_the_facade()
    {
        FakePickerFacade f;
        KeymapHandler k(f);
        press(k, Qt::Key_F);
        press(k, Qt::Key_J);
        press(k, Qt::Key_K);
        press(k, Qt::Key_K);
        // No image is open here; the expected counts are one make from F, one rotation and one
        // closed image tab from Ctrl+W.
        press(k, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(f.make_count, 1);
        QCOMPARE(f.rotations, 1);
        QCOMPARE(f.closed_image_tabs, 1);
    }
};

// QTEST_MAIN builds a full application object, which the system clipboard in
// copy_selection_or_whole_image needs.
QTEST_MAIN(TestKeymap)
#include "test_keymap.moc"
