/*
 * Drives an ImagePanel with synthesised pointer, wheel, drag-and-drop and context-menu events, and
 * checks the signals it sends and the pixels it paints. The assertions treat at(x, y) as the point
 * over image pixel (x, y). pointer_at turns a mapped pixel centre into a whole widget point for
 * reading grabbed images. Mouse events go to window() while the spies watch the panel, so the
 * panel is reached through its window as with a real pointer. The assertions expect each test to
 * start with the 100 x 80 coded image in a 400 x 300 view at scale 1.
 */
#include "panel_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

using panel_fixture::png_bytes;
using panel_test_util::code_of;
using panel_test_util::coded_image;
using panel_test_util::pointer_at;

// The pointer, the context menu, drops and what the panel paints.
class TestImagePanelPointer : public panel_fixture::PanelFixture
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs init and cleanup around every test function and every data row, so each row
    // starts from a newly opened panel.
    void initTestCase() { start_case(); }
    void init() { open_panel(); }
    void cleanup() { close_panel(); }

    // ---- pointer ------------------------------------------------------------------------

    void pointer_over_image_shows_the_cross_and_reports_the_pixel()
    {
        // At scale 3 each image pixel is three screen pixels wide.
        m_panel->set_scale(3.0);
        QSignalSpy moved(m_panel, &ImagePanel::mouse_moved);
        QSignalSpy left(m_panel, &ImagePanel::mouse_left);
        move(at(12, 34));
        QCOMPARE(moved.count(), 1);
        // mouse_moved reports the pixel and its colour. While the cross is shown, the system
        // pointer is hidden.
        QCOMPARE(moved.at(0), (QVariantList{12, 34, code_of(12, 34)}));
        QVERIFY(m_panel->is_cross_shown());
        QCOMPARE(m_panel->cursor().shape(), Qt::BlankCursor);
        const PosColor current = m_panel->get_current_pos_color();
        QCOMPARE(current.x, 12);
        QCOMPARE(current.rgb(), code_of(12, 34));

        // Off the image but inside the widget: the cross goes, the arrow comes back.
        move(QPoint(2, 2));
        // mouse_left fires once when the pointer leaves the image; the next move off the image
        // sends neither mouse_left again nor mouse_moved.
        QCOMPARE(left.count(), 1);
        QCOMPARE(moved.count(), 1);
        QVERIFY(!m_panel->is_cross_shown());
        QCOMPARE(m_panel->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(m_panel->get_current_pos_color().is_undefined());
        move(QPoint(3, 3));
        QCOMPARE(left.count(), 1);

        // Back on the image, a Leave event also counts as leaving and hides the cross.
        move(at(0, 0));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(m_panel, &leave);
        QCOMPARE(left.count(), 2);
        QVERIFY(!m_panel->is_cross_shown());
    }

    void click_or_not_data()
    {
        // Each row presses on pixel (20, 30) at scale 4, may move by detour and then to release,
        // and releases after hold_ms. Moving 2 + 1 = 3 screen pixels within 150 ms still clicks.
        // Ending 5 pixels away, a 4-pixel excursion that comes back, or a 500 ms hold do not
        // click.
        QTest::addColumn<QPoint>("detour");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("hold_ms");
        QTest::addColumn<bool>("clicks");
        QTest::newRow("still, quick") << QPoint() << QPoint() << 50 << true;
        QTest::newRow("3 px away, quick") << QPoint(2, 1) << QPoint(2, 1) << 150 << true;
        QTest::newRow("5 px on release") << QPoint() << QPoint(4, 1) << 50 << false;
        QTest::newRow("went 4 px away and back") << QPoint(4, 0) << QPoint() << 50 << false;
        QTest::newRow("held half a second") << QPoint() << QPoint() << 500 << false;
    }
    void click_or_not()
    {
        QFETCH(QPoint, detour);
        QFETCH(QPoint, release);
        QFETCH(int, hold_ms);
        QFETCH(bool, clicks);
        m_panel->set_scale(4.0);
        const QPoint start = at(20, 30);
        move(start);
        QSignalSpy clicked(m_panel, &ImagePanel::mouse_clicked);
        QSignalSpy as(m_panel, &ImagePanel::rect_as_changed);
        QTest::mousePress(window(), Qt::LeftButton, {}, start);
        if (!detour.isNull()) {
            // The pointer passes the detour before the release point, so the distance travelled
            // counts, not only where the button comes up.
            QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, {}, start + detour);
            QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, {}, start + release);
        }
        QTest::mouseRelease(window(), Qt::LeftButton, {}, start + release, hold_ms);
        QCOMPARE(clicked.count(), clicks ? 1 : 0);
        if (clicks) {
            // The click reports the cursor pixel, its colour and the button.
            const QPoint cursor = m_panel->get_cursor_pos();
            QCOMPARE(clicked.at(0),
                     (QVariantList{cursor.x(), cursor.y(), code_of(cursor.x(), cursor.y()),
                                   QVariant::fromValue(Qt::LeftButton)}));
        }
        // None of these plain presses starts an AS rectangle.
        QCOMPARE(as.count(), 0);
    }

    void modifier_clicks_data()
    {
        // Plain and Alt clicks pick, Shift clears the AS rectangle, and Ctrl or Meta clear the XC
        // one; each row expects exactly one of the three signals.
        QTest::addColumn<Qt::KeyboardModifiers>("mods");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << Qt::KeyboardModifiers() << "click";
        QTest::newRow("shift") << Qt::KeyboardModifiers(Qt::ShiftModifier) << "as_cleared";
        QTest::newRow("ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier) << "xc_cleared";
        QTest::newRow("meta") << Qt::KeyboardModifiers(Qt::MetaModifier) << "xc_cleared";
        QTest::newRow("alt picks") << Qt::KeyboardModifiers(Qt::AltModifier) << "click";
    }
    void modifier_clicks()
    {
        QFETCH(Qt::KeyboardModifiers, mods);
        QFETCH(QString, expected);
        const QPoint p = at(7, 8);
        move(p);
        QSignalSpy clicked(m_panel, &ImagePanel::mouse_clicked);
        QSignalSpy as(m_panel, &ImagePanel::rect_as_cleared);
        QSignalSpy xc(m_panel, &ImagePanel::rect_xc_cleared);
        QTest::mouseClick(window(), Qt::LeftButton, mods, p);
        QCOMPARE(clicked.count(), expected == QLatin1String("click") ? 1 : 0);
        QCOMPARE(as.count(), expected == QLatin1String("as_cleared") ? 1 : 0);
        QCOMPARE(xc.count(), expected == QLatin1String("xc_cleared") ? 1 : 0);
    }

    void modifier_drags_data()
    {
        // Shift drags out the AS rectangle, Ctrl, Alt or Meta the XC one, and a plain drag pans.
        QTest::addColumn<Qt::KeyboardModifiers>("mods");
        QTest::addColumn<QString>("expected");
        QTest::newRow("shift") << Qt::KeyboardModifiers(Qt::ShiftModifier) << "as";
        QTest::newRow("ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier) << "xc";
        QTest::newRow("alt") << Qt::KeyboardModifiers(Qt::AltModifier) << "xc";
        QTest::newRow("meta") << Qt::KeyboardModifiers(Qt::MetaModifier) << "xc";
        QTest::newRow("none pans") << Qt::KeyboardModifiers() << "pan";
    }
    void modifier_drags()
    {
        QFETCH(Qt::KeyboardModifiers, mods);
        QFETCH(QString, expected);
        m_panel->set_scale(2.0);
        const QPoint from = at(10, 12);
        const QPoint to = at(40, 33);
        QSignalSpy as(m_panel, &ImagePanel::rect_as_changed);
        QSignalSpy xc(m_panel, &ImagePanel::rect_xc_changed);
        QSignalSpy clicked(m_panel, &ImagePanel::mouse_clicked);
        move(from);
        QTest::mousePress(window(), Qt::LeftButton, mods, from);
        // A 2 + 1 pixel move is too short to start any drag.
        QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, mods, from + QPoint(2, 1));
        QCOMPARE(as.count() + xc.count(), 0);
        // The drag is recognised on the first far move; a pan then follows the next ones.
        QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, mods, to - QPoint(1, 0));
        QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, mods, to);
        QTest::mouseRelease(window(), Qt::LeftButton, mods, to);
        QCOMPARE(clicked.count(), 0);
        // The rectangle is reported as the press pixel followed by the release pixel: (10, 12),
        // then (40, 33).
        const QVariantList rect{10, 12, 40, 33};
        if (expected == QLatin1String("pan")) {
            QCOMPARE(as.count() + xc.count(), 0);
            // A pan moves the offset by the whole widget distance from press to release, and
            // afterwards the cross and the blank pointer return.
            QCOMPARE(m_panel->get_offset(), QPointF(to - from));
            QCOMPARE(m_panel->cursor().shape(), Qt::BlankCursor);
        } else {
            QSignalSpy &hit = expected == QLatin1String("as") ? as : xc;
            // Only the expected spy fired, its last report spans the two pixels, and the view did
            // not move.
            QCOMPARE(as.count() + xc.count(), hit.count());
            QCOMPARE(hit.last(), rect);
            QCOMPARE(m_panel->get_offset(), QPointF(0, 0));
        }
    }

    void shift_after_a_pan_started_keeps_panning()
    {
        // A plain 10-pixel drag has already become a pan, shown by the closed hand, before Shift
        // is held.
        const QPoint from = at(50, 40);
        move(from);
        QSignalSpy as(m_panel, &ImagePanel::rect_as_changed);
        QTest::mousePress(window(), Qt::LeftButton, {}, from);
        QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, {}, from + QPoint(10, 0));
        QCOMPARE(m_panel->cursor().shape(), Qt::ClosedHandCursor);
        QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, Qt::ShiftModifier,
                          from + QPoint(25, 5));
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::ShiftModifier, from + QPoint(25, 5));
        QCOMPARE(as.count(), 0);
        // The offset follows the total pointer movement of (25, 5), and no AS rectangle appears.
        QCOMPARE(m_panel->get_offset(), QPointF(25, 5));
    }

    void shift_drag_from_beside_the_image_reports_the_outside_start()
    {
        // Scale 1: the 100 x 80 image spans widget x 150..249, y 110..189.
        QSignalSpy as(m_panel, &ImagePanel::rect_as_changed);
        // The image sits centred, from ((400 - 100) / 2, (300 - 80) / 2) = (150, 110). (140, 100)
        // is 10 pixels left of and above that corner, so it maps to image (-10, -10). The reported
        // start keeps those negative coordinates rather than clamping.
        const QPoint outside(140, 100);
        QTest::mousePress(window(), Qt::LeftButton, Qt::ShiftModifier, outside);
        QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, Qt::ShiftModifier, at(5, 6));
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::ShiftModifier, at(5, 6));
        // The drag may report more than once; only the last report is checked.
        QVERIFY(as.count() >= 1);
        QCOMPARE(as.last(), (QVariantList{-10, -10, 5, 6}));
    }

    void middle_button_pans()
    {
        // Scale 2 and a quarter turn show that panning follows widget pixels regardless of zoom
        // and rotation.
        m_panel->set_scale(2.0);
        m_panel->rotate_right();
        const QPoint from = at(30, 30);
        QSignalSpy clicked(m_panel, &ImagePanel::mouse_clicked);
        QSignalSpy as(m_panel, &ImagePanel::rect_as_changed);
        QSignalSpy xc(m_panel, &ImagePanel::rect_xc_changed);
        QTest::mousePress(window(), Qt::MiddleButton, {}, from);
        // The middle button grabs at once, with no distance threshold, and Shift held during the
        // move does not turn the pan into a selection.
        QCOMPARE(m_panel->cursor().shape(), Qt::ClosedHandCursor);
        QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, Qt::ShiftModifier,
                          from + QPoint(-30, 20));
        QTest::mouseRelease(window(), Qt::MiddleButton, {}, from + QPoint(-30, 20));
        QCOMPARE(m_panel->get_offset(), QPointF(-30, 20));
        // After release the cross returns, and this middle drag neither picks nor draws a
        // rectangle.
        QCOMPARE(m_panel->cursor().shape(), Qt::BlankCursor);
        QCOMPARE(clicked.count() + as.count() + xc.count(), 0);
        // The image moved with the pointer: the same pixel is under it again.
        QCOMPARE(m_panel->map_to_image(from + QPoint(-30, 20)), QPoint(30, 30));
    }

    // A one-pixel image with every overlay on, at the extreme zooms and a turn, still paints
    // and picks its only pixel.
    void one_pixel_image_paints_and_picks_data()
    {
        // The lowest, a middle and the highest of the zoom menu's levels; the menu shows 0.125 as
        // 12%.
        QTest::addColumn<double>("scale");
        QTest::newRow("0.125") << 0.125;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("8") << 8.0;
    }
    void one_pixel_image_paints_and_picks()
    {
        QFETCH(double, scale);
        QImage one(1, 1, QImage::Format_ARGB32);
        one.fill(qRgba(0xAB, 0xCD, 0xEF, 0x10));
        m_panel->set_image(one);
        m_panel->set_scale(scale);
        m_panel->rotate_right();
        m_panel->set_grid_visible(true);
        m_panel->set_grid_size(4);
        // A marker, an AS rectangle covering the one pixel and a 4-pixel grid put every overlay
        // over a single pixel.
        m_panel->set_markers({PosColor(0, 0, 1, 2, 3)});
        m_panel->set_as_rect(PosColor(0, 0, 0, 0, 0), PosColor(1, 1, 0, 0, 0), true);
        QVERIFY(!m_panel->grab().isNull());
        QSignalSpy moved(m_panel, &ImagePanel::mouse_moved);
        QSignalSpy clicked(m_panel, &ImagePanel::mouse_clicked);
        const QPoint p = at(0, 0);
        move(p);
        // From scale 1 upwards the pixel covers at least one screen pixel, so the move must land
        // on it and a click must pick it.
        if (scale >= 1.0) {
            QCOMPARE(moved.count(), 1);
            QCOMPARE(moved.at(0), (QVariantList{0, 0, 0xABCDEF}));
            QTest::mouseClick(window(), Qt::LeftButton, {}, p);
            QCOMPARE(clicked.count(), 1);
        } else {
            // Smaller than a device pixel: whatever is reported must be that one pixel.
            for (const QList<QVariant> &args : moved) {
                QCOMPARE(args, (QVariantList{0, 0, 0xABCDEF}));
            }
        }
        QVERIFY(!m_panel->grab().isNull());
    }

    void double_click_reports_the_pixel()
    {
        m_panel->set_scale(3.0);
        const QPoint p = at(9, 70);
        move(p);
        // mouse_double_clicked reports the pixel and its colour.
        QSignalSpy dbl(m_panel, &ImagePanel::mouse_double_clicked);
        QTest::mouseDClick(window(), Qt::LeftButton, {}, p);
        QCOMPARE(dbl.count(), 1);
        QCOMPARE(dbl.at(0), (QVariantList{9, 70, code_of(9, 70)}));
        // Off the image no double click is reported.
        QTest::mouseDClick(window(), Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(dbl.count(), 1);
    }

    // A double click as the window system delivers it: press, release, a second press that
    // arrives as the double click, release. The second release is judged as a click against the
    // first press, so a quick double click picks twice and reports the double click once.
    void double_click_timing_data()
    {
        // In the quick row the second release comes 180 ms after the first press and counts as a
        // click, giving two. In the late row it comes 380 ms after, so only the first press and
        // release pick.
        QTest::addColumn<QList<int>>("times"); // ms of press, release, press, release
        QTest::addColumn<int>("clicks");
        QTest::newRow("quick") << QList<int>{0, 60, 120, 180} << 2;
        QTest::newRow("second release late") << QList<int>{0, 90, 200, 380} << 1;
    }
    void double_click_timing()
    {
        QFETCH(QList<int>, times);
        QFETCH(int, clicks);
        m_panel->set_scale(3.0);
        const QPoint p = at(9, 70);
        move(p);
        QSignalSpy clicked(m_panel, &ImagePanel::mouse_clicked);
        QSignalSpy dbl(m_panel, &ImagePanel::mouse_double_clicked);
        // Events are injected through qt_handleMouseEvent with explicit timestamps, so the gaps in
        // each row are exact.
        const QPointF global = window()->mapToGlobal(QPointF(p));
        // Whole seconds past the test library's own clock, so tenths start at a round number.
        const int start = (QTest::lastMouseTimestamp / 1000 + 2) * 1000;
        const QEvent::Type types[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                      QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
        for (int i = 0; i < 4; ++i) {
            const bool press = types[i] == QEvent::MouseButtonPress;
            qt_handleMouseEvent(window(), QPointF(p), global,
                                press ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton, types[i],
                                Qt::NoModifier, start + times.at(i));
            // Each event is processed before the next is injected, so the panel handles them in
            // order with their own timestamps.
            QCoreApplication::processEvents();
        }
        // Later QTest mouse events then carry timestamps after these ones.
        QTest::lastMouseTimestamp = start + 2000;
        QCOMPARE(dbl.count(), 1);
        QCOMPARE(clicked.count(), clicks);
        // Only the first three arguments are compared; the fourth is the button.
        for (const QList<QVariant> &args : std::as_const(clicked)) {
            QCOMPARE(args.mid(0, 3), (QVariantList{9, 70, code_of(9, 70)}));
        }
    }

    void wheel_goes_to_the_parent()
    {
        QSignalSpy scale(m_panel, &ImagePanel::scale_changed);
        // (200, 150) is the middle of the view; an angle delta of (0, 120) is one wheel notch.
        const QPointF pos(200, 150);
        QWheelEvent wheel(pos, m_panel->mapToGlobal(pos), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Spontaneous, as from the window system: only those travel on to the parent.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        QApplication::instance()->notify(m_panel, &wheel);
        // The panel does not zoom on the wheel; the host counts the one wheel event it received.
        QCOMPARE(m_host->wheels, 1);
        QCOMPARE(scale.count(), 0);
        QCOMPARE(m_panel->get_scale(), 1.0);
    }

    void context_menu_copies_the_last_pixel()
    {
        // A right click on pixel (33, 44) opens the menu, which is found by its object name as a
        // child of the panel.
        m_panel->set_scale(2.0);
        const QPoint p = at(33, 44);
        move(p);
        QTest::mouseClick(window(), Qt::RightButton, {}, p);
        QMenu *menu = m_panel->findChild<QMenu *>(QStringLiteral("image_panel_menu"));
        QVERIFY(menu);
        // The colour is written as 0x followed by six lower-case hex digits, padded with zeros.
        const QString rgb = QStringLiteral("0x%1").arg(code_of(33, 44), 6, 16, QChar('0'));
        QStringList texts;
        for (QAction *a : menu->actions()) {
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        // The entries are: copy coordinates, copy colour, copy all, a separator, copy image to
        // clipboard, save image, a separator, zoom, and reset view.
        QCOMPARE(
            texts,
            (QStringList{QStringLiteral("复制坐标: (33, 44)"), QStringLiteral("复制颜色: ") + rgb,
                         QStringLiteral("复制全部: 33, 44, ") + rgb, QStringLiteral("-"),
                         QStringLiteral("复制图像到剪贴板"), QStringLiteral("保存图像..."),
                         QStringLiteral("-"), QStringLiteral("缩放"), QStringLiteral("重置视图")}));
        // Entry 2 copies "x, y, colour" and entry 0 copies "x, y", both for the pixel under the
        // right click.
        menu->actions().at(2)->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("33, 44, ") + rgb);
        menu->actions().at(0)->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("33, 44"));

        // Entry 7 is the zoom submenu with eleven levels; its eighth, 300%, sets scale 3.0 and
        // emits once.
        QMenu *zoom = menu->actions().at(7)->menu();
        QVERIFY(zoom);
        QStringList levels;
        for (QAction *a : zoom->actions()) {
            levels << a->text();
        }
        QCOMPARE(levels.join(' '),
                 QStringLiteral("12% 25% 50% 75% 100% 150% 200% 300% 400% 600% 800%"));
        QSignalSpy scale(m_panel, &ImagePanel::scale_changed);
        zoom->actions().at(7)->trigger();
        QCOMPARE(m_panel->get_scale(), 3.0);
        QCOMPARE(scale.count(), 1);
        m_panel->rotate_right();
        // Entry 8, reset view, restores scale 1 and rotation 0, undoing the turn made just before.
        menu->actions().at(8)->trigger();
        QCOMPARE(m_panel->get_scale(), 1.0);
        QCOMPARE(m_panel->get_rotation(), 0);
        menu->close();
    }

    void no_context_menu_without_image()
    {
        // With no image, the right click creates no menu at all.
        m_panel->set_image(QImage());
        QTest::mouseClick(window(), Qt::RightButton, {}, QPoint(100, 100));
        QVERIFY(!m_panel->findChild<QMenu *>(QStringLiteral("image_panel_menu")));
    }

    // ---- drag and drop ------------------------------------------------------------------

    void drops_load_the_first_decodable_file()
    {
        // The three files are a decodable 21 x 9 PNG, a .png holding junk, and a text file.
        const QString good = write_file(QStringLiteral("drop.png"), png_bytes(coded_image(21, 9)));
        const QString broken = write_file(QStringLiteral("broken.png"), QByteArray("junk"));
        const QString text = write_file(QStringLiteral("notes.txt"), QByteArray("text"));

        // enter_accepted reports whether the panel accepts a drag entry carrying these URLs.
        const auto enter_accepted = [this](const QList<QUrl> &urls) {
            QMimeData mime;
            mime.setUrls(urls);
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(m_panel, &enter);
            return enter.isAccepted();
        };
        const auto drop = [this, enter_accepted](const QList<QUrl> &urls) {
            // A drop only reaches the widget that accepted the drag's entry.
            if (!enter_accepted(urls)) {
                return false;
            }
            QMimeData mime;
            mime.setUrls(urls);
            QDropEvent ev(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(m_panel, &ev);
            return ev.isAccepted();
        };
        // Entry is accepted when one URL is a local file with an image suffix, even in upper case
        // and even if the file does not exist. A text file alone or a remote URL is refused.
        QVERIFY(enter_accepted({QUrl::fromLocalFile(text), QUrl::fromLocalFile(good)}));
        QVERIFY(enter_accepted({QUrl::fromLocalFile(m_dir.filePath("SHOT.JPEG"))}));
        QVERIFY(!enter_accepted({QUrl::fromLocalFile(text)}));
        QVERIFY(!enter_accepted({QUrl(QStringLiteral("https://example.invalid/a.png"))}));

        // A file that does not decode leaves the shown image as it was.
        QVERIFY(!drop({QUrl::fromLocalFile(broken)}));
        // The starting 100 x 80 image is still shown after the refused drop.
        QCOMPARE(m_panel->get_image_size(), QSize(100, 80));

        // Dropped files pass the same header checks as every other load: a JPEG cut short (which
        // the decoder would fill with grey) and a header claiming an enormous image are refused.
        QByteArray jpeg;
        {
            // The buffer lives in its own block, so it is destroyed before jpeg is used.
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            coded_image(64, 48).save(&buffer, "JPEG");
        }
        // Cutting 40 bytes off the end leaves a JPEG that the plain QImage loader still opens, as
        // the next check confirms; the panel must refuse it anyway.
        const QString cut = write_file(QStringLiteral("cut.jpg"), jpeg.left(jpeg.size() - 40));
        QVERIFY(!QImage(cut).isNull());
        // A 1 x 40000 mono image makes a small file whose header declares a height the panel
        // refuses.
        QImage tall(1, 40000, QImage::Format_Mono);
        tall.fill(0);
        const QString huge = write_file(QStringLiteral("tall.png"), png_bytes(tall));
        QVERIFY(!huge.isEmpty());
        QVERIFY(!drop({QUrl::fromLocalFile(cut)}));
        QVERIFY(!drop({QUrl::fromLocalFile(huge)}));
        QCOMPARE(m_panel->get_image_size(), QSize(100, 80));

        QSignalSpy scale(m_panel, &ImagePanel::scale_changed);
        QSignalSpy replaced(m_panel, &ImagePanel::image_replaced);
        // Given broken, cut and good in that order, the drop skips the first two and loads good.
        // That gives one image_replaced, one scale_changed, and the path and pixels of the 21 x 9
        // image.
        QVERIFY(drop({QUrl::fromLocalFile(broken), QUrl::fromLocalFile(cut),
                      QUrl::fromLocalFile(good)}));
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(m_panel->get_image_size(), QSize(21, 9));
        QCOMPARE(m_panel->file_path(), good);
        QCOMPARE(m_panel->get_color_at(20, 8), code_of(20, 8));
        QCOMPARE(scale.count(), 1);
    }

    // ---- painting -----------------------------------------------------------------------

    void rectangles_are_drawn_unless_all_corners_are_zero()
    {
        m_panel->set_scale(2.0);
        // plain is the render with no rectangle; each case below that must draw nothing is
        // compared with it pixel for pixel.
        const QImage plain = m_panel->grab().toImage();

        // Both corners at (0, 0) draw nothing whatever their colours, and an undefined second
        // corner also draws nothing.
        m_panel->set_as_rect(PosColor(0, 0, 1, 2, 3), PosColor(0, 0, 1, 2, 3), true);
        QCOMPARE(m_panel->grab().toImage(), plain);
        m_panel->set_as_rect(PosColor(10, 10, 0, 0, 0), PosColor::undefined(), true);
        QCOMPARE(m_panel->grab().toImage(), plain);

        // The corners may come in either order: (40, 10) and (10, 30) span x 10..40 and y 10..30.
        // With false the rectangle stays hidden; with true it is drawn.
        m_panel->set_as_rect(PosColor(40, 10, 0, 0, 0), PosColor(10, 30, 0, 0, 0), false);
        QCOMPARE(m_panel->grab().toImage(), plain);
        m_panel->set_as_rect(PosColor(40, 10, 0, 0, 0), PosColor(10, 30, 0, 0, 0), true);
        const QImage with_as = m_panel->grab().toImage();
        // The top edge runs along y = 10 from x = 10 to 40: green there, the image elsewhere.
        const QPoint edge = pointer_at(m_panel->map_from_image(25, 10) - QPointF(0, 1));
        // map_from_image gives the pixel centre, so at scale 2 one screen pixel above it is the
        // pixel's top edge, where the green line is expected.
        const QColor on_edge = with_as.pixelColor(edge);
        QVERIFY2(on_edge.green() > on_edge.red() + 60 && on_edge.green() > on_edge.blue() + 60,
                 qPrintable(on_edge.name()));
        // Pixel (25, 20) lies inside the rectangle and is unchanged, so the rectangle is outlined,
        // not filled.
        const QPoint inside = pointer_at(m_panel->map_from_image(25, 20));
        QCOMPARE(with_as.pixel(inside), plain.pixel(inside));

        // The XC rectangle's top edge is checked the same way and must be mainly blue.
        m_panel->set_xc_rect(PosColor(60, 50, 0, 0, 0), PosColor(90, 70, 0, 0, 0), true);
        const QPoint xc_edge = pointer_at(m_panel->map_from_image(75, 50) - QPointF(0, 1));
        const QColor blue = m_panel->grab().toImage().pixelColor(xc_edge);
        QVERIFY2(blue.blue() > blue.red() + 60, qPrintable(blue.name()));
    }

    void markers_are_drawn_at_their_pixels()
    {
        // A black image at scale 4 makes the white marker easy to tell apart from the image.
        QImage black(100, 80, QImage::Format_RGB32);
        black.fill(Qt::black);
        m_panel->set_image(black);
        m_panel->set_scale(4.0);
        const QImage plain = m_panel->grab().toImage();
        m_panel->set_markers({PosColor::undefined(), PosColor(30, 20, 1, 1, 1)});
        const QImage marked = m_panel->grab().toImage();
        // White cross through the middle of the marked pixel; the undefined entry draws nothing.
        const QPoint centre = pointer_at(m_panel->map_from_image(30, 20));
        // 12 screen pixels is three image pixels at scale 4, so the cross arms must reach at least
        // that far to the right and upwards from the centre.
        QCOMPARE(marked.pixelColor(centre + QPoint(12, 0)), QColor(Qt::white));
        QCOMPARE(marked.pixelColor(centre + QPoint(0, -12)), QColor(Qt::white));
        // A pixel far from the marker is unchanged.
        QCOMPARE(marked.pixel(pointer_at(m_panel->map_from_image(90, 70))),
                 plain.pixel(pointer_at(m_panel->map_from_image(90, 70))));
        // Counting the changed pixels shows the marker was drawn at all.
        int changed = 0;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                changed += plain.pixel(x, y) != marked.pixel(x, y);
            }
        }
        QVERIFY(changed > 0);
        // Everything drawn stays near the one defined marker (cross plus its label "1").
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                if (plain.pixel(x, y) != marked.pixel(x, y)) {
                    // Every changed pixel must lie within a Manhattan distance of 120 screen
                    // pixels of the marker centre.
                    QVERIFY2((QPoint(x, y) - centre).manhattanLength() < 120,
                             qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                }
            }
        }
    }

    // Partial repaints of the moving cross leave no trace: what is on screen equals a fresh
    // full render.
    void moving_cross_leaves_no_trail()
    {
        m_panel->set_scale(3.0);
        // Five moves with short waits in between let several partial repaints of the cross pile
        // up, one of them at the far corner pixel (99, 79).
        for (const QPoint p : {at(10, 10), at(11, 10), at(40, 60), at(99, 79), at(50, 40)}) {
            move(p);
            QTest::qWait(5);
        }
        // Let the pending partial updates reach the backing store, and nothing more.
        QTest::qWait(20);
        // screen is what the window system shows after those partial repaints, and fresh is the
        // host rendered from scratch. Both are converted to one format so that only pixel values
        // are compared.
        const QImage screen = window()->screen()->grabWindow(window()->winId()).toImage();
        const QImage fresh = m_host->grab().toImage();
        QCOMPARE(screen.size(), fresh.size());
        QCOMPARE(screen.convertToFormat(QImage::Format_RGB32),
                 fresh.convertToFormat(QImage::Format_RGB32));
    }
};

QTEST_MAIN(TestImagePanelPointer)
#include "test_image_panel_pointer.moc"
