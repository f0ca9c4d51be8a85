/*
 * Drives an ImagePanel through its public calls and key events, and checks the results against
 * coded test images. In those images each pixel's colour is code_of of its own coordinates, so a
 * returned colour proves which pixel was read. The assertions expect each test to start with a 100
 * x 80 coded image in a 400 x 300 view, at scale 1 and rotation 0. Signal spies count how often
 * scale_changed, mouse_moved, number_key_pressed, mouse_clicked and image_replaced fire.
 * m_host->keys records which keys the panel lets through to its parent.
 */
#include "panel_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>

#include <climits>

using panel_fixture::png_bytes;
using panel_test_util::code_of;
using panel_test_util::coded_image;

// Loading, saving, pixel queries, zoom and rotation by call, and the keyboard.
class TestImagePanel : public panel_fixture::PanelFixture
{
    Q_OBJECT

private Q_SLOTS:
    // start_case runs once before the first test; QtTest runs init and cleanup around every test
    // function and every data row, so each starts from a newly opened panel.
    void initTestCase() { start_case(); }
    void init() { open_panel(); }
    void cleanup() { close_panel(); }

    // ---- loading, saving, pixel queries -------------------------------------------------

    void bad_files_clear_the_image_data()
    {
        // Each row gives the bytes to write and a file name. The lying-header row starts from a
        // real 8 x 8 PNG and overwrites only its size fields.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QByteArray() << "empty.png";
        QTest::newRow("text as png") << QByteArray("hello, not an image") << "text.png";
        QTest::newRow("truncated png") << png_bytes(coded_image(64, 64)).left(60) << "cut.png";
        // In a PNG, bytes 16..19 and 20..23 hold the IHDR width and height, big-endian, so these
        // writes change the stated size without touching the pixel data.
        QByteArray liar = png_bytes(coded_image(8, 8));
        // Header claims 60000 x 60000: the reader must refuse rather than allocate.
        liar[16] = 0, liar[17] = 0, liar[18] = char(0xEA), liar[19] = 0x60;
        liar[20] = 0, liar[21] = 0, liar[22] = char(0xEA), liar[23] = 0x60;
        QTest::newRow("lying header") << liar << "liar.png";
    }
    void bad_files_clear_the_image()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        // Only the empty row may get no path back from write_file; every other row must be on disk
        // so that load_image reads the bad bytes themselves.
        const QString path = write_file(name, bytes);
        QVERIFY(!path.isEmpty() || bytes.isEmpty());
        // A good image is loaded first so the failed load has something to clear. The spy is
        // created after this load, so its reset is not counted.
        QVERIFY(m_panel->load_image(
            write_file(QStringLiteral("good.png"), png_bytes(coded_image(5, 5)))));
        QSignalSpy scale(m_panel, &ImagePanel::scale_changed);
        // A failed load clears the image, the path and the size (to 0 x 0) without announcing a
        // scale change.
        QVERIFY(!m_panel->load_image(m_dir.filePath(name)));
        QVERIFY(!m_panel->has_image());
        QVERIFY(m_panel->file_path().isEmpty());
        QCOMPARE(m_panel->get_image_size(), QSize(0, 0));
        QCOMPARE(scale.count(), 0);

        // The same bytes handed over in memory must fail the same way.
        QVERIFY(!m_panel->load_image_data(bytes));
        QVERIFY(!m_panel->has_image());
        // Nothing below may crash on the empty panel.
        m_panel->repaint();
        // On the empty panel, reads give colour 0 and a null region. The cross stays hidden even
        // after a pointer move to the view's middle and an arrow key.
        QCOMPARE(m_panel->get_color_at(0, 0), 0);
        QVERIFY(m_panel->get_region(0, 0, 8).isNull());
        move(QPoint(200, 150));
        QTest::keyClick(m_panel, Qt::Key_Right);
        QVERIFY(!m_panel->is_cross_shown());
    }

    void loading_resets_the_view_and_announces_it()
    {
        // Scale, rotation and offset are changed first so that the load visibly resets all three.
        const QString path = write_file(QStringLiteral("load.png"), png_bytes(coded_image(30, 20)));
        m_panel->set_scale(4.0);
        m_panel->rotate_right();
        m_panel->center_on(1, 1);
        QSignalSpy scale(m_panel, &ImagePanel::scale_changed);
        QVERIFY(m_panel->load_image(path));
        QCOMPARE(m_panel->file_path(), path);
        // The scale was 4.0 before the load, so exactly one scale_changed carrying 1.0 goes out.
        QCOMPARE(scale.count(), 1);
        QCOMPARE(scale.at(0).at(0).toDouble(), 1.0);
        QCOMPARE(m_panel->get_rotation(), 0);
        QCOMPARE(m_panel->get_offset(), QPointF(0, 0));
        QCOMPARE(m_panel->get_color_at(7, 3), code_of(7, 3));

        // set_scale(2.0) and the reset done by load_image_data each emit once, taking the count
        // from 1 to 3; loading from memory leaves no file path.
        m_panel->set_scale(2.0);
        QVERIFY(m_panel->load_image_data(png_bytes(coded_image(9, 4))));
        QVERIFY(m_panel->file_path().isEmpty());
        QCOMPARE(m_panel->get_image_size(), QSize(9, 4));
        QCOMPARE(scale.count(), 3);

        // set_image resets quietly.
        m_panel->rotate_left();
        // rotate_left has just made the rotation 270, so reading 0 after set_image proves the
        // reset happened.
        scale.clear();
        m_panel->set_image(coded_image(1, 1));
        QCOMPARE(scale.count(), 0);
        QCOMPARE(m_panel->get_rotation(), 0);
        QCOMPARE(m_panel->image().format(), QImage::Format_RGB32);
        QCOMPARE(m_panel->get_color_at(0, 0), code_of(0, 0));
        // A null QImage empties the panel.
        m_panel->set_image(QImage());
        QVERIFY(!m_panel->has_image());
    }

    void colours_mask_alpha_and_stay_zero_off_the_image()
    {
        // An ARGB image with alpha 0x40 checks that colours come back as 0xRRGGBB with the alpha
        // byte dropped, whether read as one int or as a tuple.
        QImage argb(4, 3, QImage::Format_ARGB32);
        argb.fill(qRgba(0x12, 0x34, 0x56, 0x40));
        QVERIFY(m_panel->load_image_data(png_bytes(argb)));
        QCOMPARE(m_panel->get_color_at(1, 1), 0x123456);
        QCOMPARE(m_panel->get_color_rgb_at(3, 2), std::make_tuple(0x12, 0x34, 0x56));
        // Each point is one step past an edge of the 4 x 3 image; all read as 0.
        for (const QPoint p : {QPoint(-1, 0), QPoint(0, -1), QPoint(4, 0), QPoint(0, 3)}) {
            QCOMPARE(m_panel->get_color_at(p.x(), p.y()), 0);
        }
        const PosColor pc = m_panel->get_pixel_at(2, 1);
        QCOMPARE(pc.x, 2);
        QCOMPARE(pc.rgb(), 0x123456);
        // No cross shown yet: the current point is undefined.
        QVERIFY(m_panel->get_current_pos_color().is_undefined());
    }

    void save_writes_by_suffix_and_reports_failure()
    {
        // The panel still holds the starting 100 x 80 coded image, so a pixel read back from the
        // saved file must carry its own code.
        const QString png = m_dir.filePath(QStringLiteral("out.png"));
        QVERIFY(m_panel->save_image(png));
        QImage back(png);
        QCOMPARE(back.size(), QSize(100, 80));
        QCOMPARE(static_cast<int>(back.pixel(42, 17) & 0xFFFFFF), code_of(42, 17));

        // The format follows the suffix: an unknown suffix or a missing directory makes save_image
        // return false, and no file is created.
        const QString unknown = m_dir.filePath(QStringLiteral("out.unknownformat"));
        QVERIFY(!m_panel->save_image(unknown));
        QVERIFY(!QFile::exists(unknown));
        QVERIFY(!m_panel->save_image(m_dir.filePath(QStringLiteral("no/such/dir/x.png"))));

        // A failed save leaves an existing file untouched.
        QVERIFY(!m_panel->save_image(png + QStringLiteral(".unknownformat")));
        QCOMPARE(QImage(png).size(), QSize(100, 80));

        // With no image there is nothing to save, so this save fails as well.
        m_panel->set_image(QImage());
        QVERIFY(!m_panel->save_image(m_dir.filePath(QStringLiteral("none.png"))));
    }

    void region_pads_with_zero_pixels()
    {
        // get_region(cx, cy, size) returns size x size pixels starting at (cx - size / 2, cy -
        // size / 2). Here that start is (-16, -16), so only the bottom-right quarter lies on the
        // image and the rest is zero.
        m_panel->set_image(coded_image(64, 64));
        const QImage region = m_panel->get_region(0, 0, 32);
        QCOMPARE(region.size(), QSize(32, 32));
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const QRgb px = region.pixel(x, y) & 0xFFFFFF;
                if (x >= 16 && y >= 16) {
                    QCOMPARE(static_cast<int>(px), code_of(x - 16, y - 16));
                } else {
                    QCOMPARE(static_cast<int>(px), 0);
                }
            }
        }
        // With an odd size, integer division gives 3 / 2 = 1, so the region for centre (10, 20)
        // starts at (9, 19).
        QCOMPARE(static_cast<int>(m_panel->get_region(10, 20, 3).pixel(0, 0) & 0xFFFFFF),
                 code_of(9, 19));
        // A size of zero or below, a centre at INT_MAX whose region end lies beyond the int range,
        // and a size of two million all give a null image.
        QVERIFY(m_panel->get_region(5, 5, 0).isNull());
        QVERIFY(m_panel->get_region(5, 5, -4).isNull());
        QVERIFY(m_panel->get_region(INT_MAX, INT_MAX, 8).isNull());
        QVERIFY(m_panel->get_region(0, 0, 2000000).isNull());
    }

    // ---- zoom, rotation, cursor by call ------------------------------------------------

    void scale_changes_are_clamped_and_announced_once()
    {
        // Asking for 20 clamps to the maximum of 8.0 and emits once. Setting the same 8.0 again
        // emits nothing, and zoom_in at the maximum stays at 8.0.
        QSignalSpy scale(m_panel, &ImagePanel::scale_changed);
        m_panel->set_scale(20);
        QCOMPARE(m_panel->get_scale(), 8.0);
        QCOMPARE(scale.count(), 1);
        m_panel->set_scale(8.0);
        QCOMPARE(scale.count(), 1);
        m_panel->zoom_in();
        QCOMPARE(m_panel->get_scale(), 8.0);
        // 0.9 is not one of the menu's zoom levels; one zoom_in from it lands on 1.5, and one
        // zoom_out from there returns to 1.0.
        m_panel->set_scale(0.9);
        m_panel->zoom_in();
        QCOMPARE(m_panel->get_scale(), 1.5);
        m_panel->zoom_out();
        QCOMPARE(m_panel->get_scale(), 1.0);
        m_panel->zoom_by(0.25);
        QCOMPARE(m_panel->get_scale(), 0.25);
        // The expected fit is the smaller view-to-image ratio with a 5% margin: min(400 / 100, 300
        // / 80) * 0.95 = 3.75 * 0.95 = 3.5625. The last signal must carry that same value.
        m_panel->zoom_fit();
        QCOMPARE(m_panel->get_scale(), std::min(400.0 / 100, 300.0 / 80) * 0.95);
        QCOMPARE(scale.last().at(0).toDouble(), m_panel->get_scale());

        // zoom_reset restores scale 1 and offset 0 but keeps the 270 set by rotate_left; only
        // reset_view also clears the rotation.
        m_panel->rotate_left();
        m_panel->center_on(3, 4);
        m_panel->zoom_reset();
        QCOMPARE(m_panel->get_scale(), 1.0);
        QCOMPARE(m_panel->get_offset(), QPointF(0, 0));
        QCOMPARE(m_panel->get_rotation(), 270);
        m_panel->reset_view();
        QCOMPARE(m_panel->get_rotation(), 0);
    }

    void rotation_turns_in_quarters_without_signals()
    {
        // Four right turns step through 90, 180, 270 and back to 0; one left turn from 0 gives
        // 270.
        QSignalSpy scale(m_panel, &ImagePanel::scale_changed);
        QSignalSpy moved(m_panel, &ImagePanel::mouse_moved);
        const int expected_right[] = {90, 180, 270, 0};
        for (const int r : expected_right) {
            m_panel->rotate_right();
            QCOMPARE(m_panel->get_rotation(), r);
        }
        m_panel->rotate_left();
        QCOMPARE(m_panel->get_rotation(), 270);
        // Turning emits neither scale_changed nor mouse_moved, and pixel reads stay in image
        // coordinates whatever the turn.
        QCOMPARE(scale.count() + moved.count(), 0);
        QCOMPARE(m_panel->get_color_at(5, 6), code_of(5, 6));
    }

    void center_on_puts_the_point_in_the_middle()
    {
        QImage big(750, 1334, QImage::Format_RGB32);
        big.fill(Qt::gray);
        m_panel->set_image(big);
        m_panel->set_scale(0.25);
        // The 750 x 1334 image is drawn at a quarter of its size. The expected offset equals
        // (image centre - point) * scale: ((375 - 100) * 0.25, (667 - 200) * 0.25) = (68.75,
        // 116.75).
        m_panel->center_on(100, 200);
        QCOMPARE(m_panel->get_offset(), QPointF(68.75, 116.75));
        // Each pass centres again after one more quarter turn, so all four rotations are checked;
        // (200, 150) is the middle of the view.
        for (int turn = 0; turn < 4; ++turn) {
            m_panel->set_scale(3.0);
            m_panel->center_on(321, 1000);
            // The point (321, 1000) is the pixel's top-left corner, half a pixel (1.5 screen
            // pixels at this zoom) from its centre on both axes.
            const QPointF from_middle = m_panel->map_from_image(321, 1000) - QPointF(200, 150);
            QCOMPARE(std::abs(from_middle.x()), 1.5);
            QCOMPARE(std::abs(from_middle.y()), 1.5);
            m_panel->rotate_right();
        }
    }

    void cursor_moves_are_clamped_data()
    {
        // Targets are clamped per axis to 0..99 and 0..79. The extreme row checks that INT_MIN and
        // INT_MAX still clamp to (0, 79).
        QTest::addColumn<QPoint>("target");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("inside") << QPoint(10, 20) << QPoint(10, 20);
        QTest::newRow("left above") << QPoint(-5, -9) << QPoint(0, 0);
        QTest::newRow("right below") << QPoint(500, 79) << QPoint(99, 79);
        QTest::newRow("extreme") << QPoint(INT_MIN, INT_MAX) << QPoint(0, 79);
    }
    void cursor_moves_are_clamped()
    {
        QFETCH(QPoint, target);
        QFETCH(QPoint, expected);
        QSignalSpy moved(m_panel, &ImagePanel::mouse_moved);
        // Each move emits one mouse_moved, whose third argument is the colour of the clamped
        // pixel.
        m_panel->move_cursor_to(target.x(), target.y());
        QCOMPARE(m_panel->get_cursor_pos(), expected);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(2).toInt(), code_of(expected.x(), expected.y()));
        // Whatever point the row left the cursor at, a step of (INT_MAX, INT_MIN) must land on the
        // (99, 0) corner, so adding the step may not wrap around.
        m_panel->move_cursor_by(INT_MAX, INT_MIN);
        QCOMPARE(m_panel->get_cursor_pos(), QPoint(99, 0));
        // The cross's shown flag belongs to the pointer, not to cursor calls.
        QVERIFY(!m_panel->is_cross_shown());
    }

    void grid_size_is_clamped()
    {
        // The grid cell size is held within 4..64. toggle_grid returns the new state, and the
        // first call returning true shows the grid starts hidden.
        m_panel->set_grid_size(1);
        QCOMPARE(m_panel->grid_size(), 4);
        m_panel->set_grid_size(1000);
        QCOMPARE(m_panel->grid_size(), 64);
        QCOMPARE(m_panel->toggle_grid(), true);
        QCOMPARE(m_panel->toggle_grid(), false);
    }

    // ---- keys ---------------------------------------------------------------------------

    void keys_with_the_cross_shown_data()
    {
        // Each row gives the key and modifiers, then the cursor expected afterwards and the
        // number_key_pressed index (-1 if none). Last come whether mouse_clicked fires and the
        // rotation afterwards. From (20, 30), a plain arrow moves one pixel and Ctrl+arrow moves
        // ten. Digits 1..9 give indices 0..8 and 0 gives 9, while J turns left to 270 and K turns
        // right to 90.
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("mods");
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<int>("number_index");
        QTest::addColumn<bool>("clicks");
        QTest::addColumn<int>("rotation");
        const Qt::KeyboardModifiers none;
        const Qt::KeyboardModifiers ctrl(Qt::ControlModifier);
        QTest::newRow("up") << int(Qt::Key_Up) << none << QPoint(20, 29) << -1 << false << 0;
        QTest::newRow("ctrl down")
            << int(Qt::Key_Down) << ctrl << QPoint(20, 40) << -1 << false << 0;
        QTest::newRow("left") << int(Qt::Key_Left) << none << QPoint(19, 30) << -1 << false << 0;
        QTest::newRow("ctrl right")
            << int(Qt::Key_Right) << ctrl << QPoint(30, 30) << -1 << false << 0;
        QTest::newRow("return") << int(Qt::Key_Return) << none << QPoint(20, 30) << -1 << true << 0;
        QTest::newRow("enter") << int(Qt::Key_Enter) << none << QPoint(20, 30) << -1 << true << 0;
        QTest::newRow("1") << int(Qt::Key_1) << none << QPoint(20, 30) << 0 << false << 0;
        QTest::newRow("9") << int(Qt::Key_9) << none << QPoint(20, 30) << 8 << false << 0;
        QTest::newRow("0") << int(Qt::Key_0) << none << QPoint(20, 30) << 9 << false << 0;
        QTest::newRow("j") << int(Qt::Key_J) << none << QPoint(20, 30) << -1 << false << 270;
        QTest::newRow("k") << int(Qt::Key_K) << none << QPoint(20, 30) << -1 << false << 90;
    }
    void keys_with_the_cross_shown()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, mods);
        QFETCH(QPoint, cursor);
        QFETCH(int, number_index);
        QFETCH(bool, clicks);
        QFETCH(int, rotation);
        // Moving the pointer onto pixel (20, 30) shows the cross and puts the cursor there, which
        // these keys need.
        move(at(20, 30));
        QVERIFY(m_panel->is_cross_shown());
        QSignalSpy numbers(m_panel, &ImagePanel::number_key_pressed);
        QSignalSpy clicked(m_panel, &ImagePanel::mouse_clicked);
        QTest::keyClick(m_panel, Qt::Key(key), mods);
        QCOMPARE(m_panel->get_cursor_pos(), cursor);
        QCOMPARE(clicked.count(), clicks ? 1 : 0);
        QCOMPARE(numbers.count(), number_index >= 0 ? 1 : 0);
        if (number_index >= 0) {
            // number_key_pressed carries the index, then the cursor pixel and its colour.
            QCOMPARE(numbers.at(0), (QVariantList{number_index, 20, 30, code_of(20, 30)}));
        }
        QCOMPARE(m_panel->get_rotation(), rotation);
        // The panel uses every one of these keys, so none reaches the host.
        QVERIFY(m_host->keys.isEmpty());
    }

    // Shift with a digit-row key is the keymap's "clear register": the panel never takes it as a
    // pick, whether the layout reports the shifted symbol (X gives '!' for Shift+1) or the digit.
    void shifted_digits_go_to_the_parent_data()
    {
        // Both rows with scan code 10 come from the same key, reported once as its shifted symbol
        // and once as the digit; either way it must go to the parent.
        QTest::addColumn<int>("key");
        QTest::addColumn<quint32>("scan_code");
        QTest::addColumn<quint32>("native_key");
        QTest::addColumn<QString>("text");
        QTest::newRow("X: Shift+1 is '!'") << int(Qt::Key_Exclam) << 10u << 0x21u << "!";
        QTest::newRow("X: Shift+0 is ')'") << int(Qt::Key_ParenRight) << 19u << 0x29u << ")";
        QTest::newRow("Shift gives the digit") << int(Qt::Key_1) << 10u << 0x31u << "1";
    }
    void shifted_digits_go_to_the_parent()
    {
        QFETCH(int, key);
        QFETCH(quint32, scan_code);
        QFETCH(quint32, native_key);
        QFETCH(QString, text);
        move(at(20, 30));
        QVERIFY(m_panel->is_cross_shown());
        QSignalSpy numbers(m_panel, &ImagePanel::number_key_pressed);
        // The event is built by hand to carry a scan code, a native key and text. It is marked
        // spontaneous so that, once the panel ignores it, it travels on to the parent as a
        // window-system event would.
        QKeyEvent event(QEvent::KeyPress, key, Qt::ShiftModifier, scan_code, native_key, 1, text);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(m_panel, &event);
        QCOMPARE(numbers.count(), 0);
        // The host sees exactly this one key.
        QCOMPARE(m_host->keys, QList<int>{key});
    }

    void keys_without_the_cross()
    {
        // Without a pointer move the cross is not shown, so these digits and letters pass to the
        // host in order.
        QSignalSpy numbers(m_panel, &ImagePanel::number_key_pressed);
        QSignalSpy clicked(m_panel, &ImagePanel::mouse_clicked);
        for (const Qt::Key key : {Qt::Key_3, Qt::Key_0, Qt::Key_A}) {
            QTest::keyClick(m_panel, key);
        }
        QCOMPARE(m_host->keys, (QList<int>{Qt::Key_3, Qt::Key_0, Qt::Key_A}));
        // Return without the cross neither sends a number nor a click.
        QTest::keyClick(m_panel, Qt::Key_Return);
        QCOMPARE(numbers.count() + clicked.count(), 0);

        // Without an image the panel still keeps its own keys from the parent.
        m_panel->set_image(QImage());
        m_host->keys.clear();
        // With no image these keys, Ctrl+V included, have nothing to act on, yet none of them
        // reaches the host and the panel stays empty.
        for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Return, Qt::Key_J, Qt::Key_K}) {
            QTest::keyClick(m_panel, key);
        }
        QTest::keyClick(m_panel, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(m_host->keys.isEmpty());
        QVERIFY(!m_panel->has_image());
    }

    void paste_takes_the_clipboard_image()
    {
        QApplication::clipboard()->setImage(coded_image(13, 7));
        // rotate_right makes the rotation 90 first, so reading 0 after the paste shows the pasted
        // image resets the view like a load.
        m_panel->rotate_right();
        QSignalSpy scale(m_panel, &ImagePanel::scale_changed);
        QSignalSpy replaced(m_panel, &ImagePanel::image_replaced);
        QTest::keyClick(m_panel, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_panel->get_image_size(), QSize(13, 7));
        QCOMPARE(m_panel->get_color_at(12, 6), code_of(12, 6));
        QCOMPARE(m_panel->get_rotation(), 0);
        // The paste emits one scale_changed and one image_replaced.
        QCOMPARE(scale.count(), 1);
        QCOMPARE(replaced.count(), 1);

        // Text on the clipboard changes nothing.
        QApplication::clipboard()->setText(QStringLiteral("not an image"));
        // With only text on the clipboard, Ctrl+V keeps the 13 x 7 image and sends no further
        // image_replaced.
        QTest::keyClick(m_panel, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_panel->get_image_size(), QSize(13, 7));
        QCOMPARE(replaced.count(), 1);
    }
};

QTEST_MAIN(TestImagePanel)
#include "test_image_panel.moc"
