#include "common/test_support.h"
#include "panel_test_util.h"
#include "ui/modules/color_picker/image_panel.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using panel_test_util::code_of;
using panel_test_util::coded_image;
using panel_test_util::pointer_at;

namespace {

// Hosts a panel inside a parent that records what the panel passes on.
class Host : public QWidget
{
public:
    Host()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new ImagePanel(this);
        layout->addWidget(panel);
        resize(400, 300);
    }

    ImagePanel *panel = nullptr;
    int wheels = 0;
    QList<int> keys;

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        ++wheels;
        event->accept();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Key clicks with modifiers send the modifier keys themselves first.
        const int key = event->key();
        if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt &&
            key != Qt::Key_Meta) {
            keys << key;
        }
        event->accept();
    }
};

QByteArray png_bytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestImagePanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<Host> m_host;
    ImagePanel *m_panel = nullptr;
    QTemporaryDir m_dir;

    QWindow *window() const { return m_host->windowHandle(); }

    // Window-local point whose device pixel shows image pixel (x, y).
    QPoint at(int x, int y) const { return pointer_at(m_panel->map_from_image(x, y)); }

    void move(QPoint pos, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, mods, pos);
    }

    QString write_file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            return {};
        }
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        QVERIFY(m_dir.isValid());
    }

    void init()
    {
        m_host = std::make_unique<Host>();
        m_panel = m_host->panel;
        m_panel->set_image(coded_image(100, 80));
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        QCOMPARE(m_panel->size(), QSize(400, 300));
    }

    void cleanup()
    {
        // Park the pointer where no test points, so the next test's first move is a real move
        // (moves to the position the pointer already has are dropped).
        move(QPoint(399, 299));
        m_host.reset();
        m_panel = nullptr;
    }

    // ---- loading, saving, pixel queries -------------------------------------------------

    void bad_files_clear_the_image_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QByteArray() << "empty.png";
        QTest::newRow("text as png") << QByteArray("hello, not an image") << "text.png";
        QTest::newRow("truncated png") << png_bytes(coded_image(64, 64)).left(60) << "cut.png";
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
        const QString path = write_file(name, bytes);
        QVERIFY(!path.isEmpty() || bytes.isEmpty());
        QVERIFY(m_panel->load_image(
            write_file(QStringLiteral("good.png"), png_bytes(coded_image(5, 5)))));
        QSignalSpy scale(m_panel, &ImagePanel::scale_changed);
        QVERIFY(!m_panel->load_image(m_dir.filePath(name)));
        QVERIFY(!m_panel->has_image());
        QVERIFY(m_panel->file_path().isEmpty());
        QCOMPARE(m_panel->get_image_size(), QSize(0, 0));
        QCOMPARE(scale.count(), 0);

        QVERIFY(!m_panel->load_image_data(bytes));
        QVERIFY(!m_panel->has_image());
        // Nothing below may crash on the empty panel.
        m_panel->repaint();
        QCOMPARE(m_panel->get_color_at(0, 0), 0);
        QVERIFY(m_panel->get_region(0, 0, 8).isNull());
        move(QPoint(200, 150));
        QTest::keyClick(m_panel, Qt::Key_Right);
        QVERIFY(!m_panel->is_cross_shown());
    }

    void loading_resets_the_view_and_announces_it()
    {
        const QString path = write_file(QStringLiteral("load.png"), png_bytes(coded_image(30, 20)));
        m_panel->set_scale(4.0);
        m_panel->rotate_right();
        m_panel->center_on(1, 1);
        QSignalSpy scale(m_panel, &ImagePanel::scale_changed);
        QVERIFY(m_panel->load_image(path));
        QCOMPARE(m_panel->file_path(), path);
        QCOMPARE(scale.count(), 1);
        QCOMPARE(scale.at(0).at(0).toDouble(), 1.0);
        QCOMPARE(m_panel->get_rotation(), 0);
        QCOMPARE(m_panel->get_offset(), QPointF(0, 0));
        QCOMPARE(m_panel->get_color_at(7, 3), code_of(7, 3));

        m_panel->set_scale(2.0);
        QVERIFY(m_panel->load_image_data(png_bytes(coded_image(9, 4))));
        QVERIFY(m_panel->file_path().isEmpty());
        QCOMPARE(m_panel->get_image_size(), QSize(9, 4));
        QCOMPARE(scale.count(), 3);

        // set_image resets quietly.
        m_panel->rotate_left();
        scale.clear();
        m_panel->set_image(coded_image(1, 1));
        QCOMPARE(scale.count(), 0);
        QCOMPARE(m_panel->get_rotation(), 0);
        QCOMPARE(m_panel->image().format(), QImage::Format_RGB32);
        QCOMPARE(m_panel->get_color_at(0, 0), code_of(0, 0));
        m_panel->set_image(QImage());
        QVERIFY(!m_panel->has_image());
    }

    void colours_mask_alpha_and_stay_zero_off_the_image()
    {
        QImage argb(4, 3, QImage::Format_ARGB32);
        argb.fill(qRgba(0x12, 0x34, 0x56, 0x40));
        QVERIFY(m_panel->load_image_data(png_bytes(argb)));
        QCOMPARE(m_panel->get_color_at(1, 1), 0x123456);
        QCOMPARE(m_panel->get_color_rgb_at(3, 2), std::make_tuple(0x12, 0x34, 0x56));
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
        const QString png = m_dir.filePath(QStringLiteral("out.png"));
        QVERIFY(m_panel->save_image(png));
        QImage back(png);
        QCOMPARE(back.size(), QSize(100, 80));
        QCOMPARE(static_cast<int>(back.pixel(42, 17) & 0xFFFFFF), code_of(42, 17));

        const QString unknown = m_dir.filePath(QStringLiteral("out.unknownformat"));
        QVERIFY(!m_panel->save_image(unknown));
        QVERIFY(!QFile::exists(unknown));
        QVERIFY(!m_panel->save_image(m_dir.filePath(QStringLiteral("no/such/dir/x.png"))));

        // A failed save leaves an existing file untouched.
        QVERIFY(!m_panel->save_image(png + QStringLiteral(".unknownformat")));
        QCOMPARE(QImage(png).size(), QSize(100, 80));

        m_panel->set_image(QImage());
        QVERIFY(!m_panel->save_image(m_dir.filePath(QStringLiteral("none.png"))));
    }

    void region_pads_with_zero_pixels()
    {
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
        QCOMPARE(static_cast<int>(m_panel->get_region(10, 20, 3).pixel(0, 0) & 0xFFFFFF),
                 code_of(9, 19));
        QVERIFY(m_panel->get_region(5, 5, 0).isNull());
        QVERIFY(m_panel->get_region(5, 5, -4).isNull());
        QVERIFY(m_panel->get_region(INT_MAX, INT_MAX, 8).isNull());
        QVERIFY(m_panel->get_region(0, 0, 2000000).isNull());
    }

    // ---- zoom, rotation, cursor by call ------------------------------------------------

    void scale_changes_are_clamped_and_announced_once()
    {
        QSignalSpy scale(m_panel, &ImagePanel::scale_changed);
        m_panel->set_scale(20);
        QCOMPARE(m_panel->get_scale(), 8.0);
        QCOMPARE(scale.count(), 1);
        m_panel->set_scale(8.0);
        QCOMPARE(scale.count(), 1);
        m_panel->zoom_in();
        QCOMPARE(m_panel->get_scale(), 8.0);
        m_panel->set_scale(0.9);
        m_panel->zoom_in();
        QCOMPARE(m_panel->get_scale(), 1.5);
        m_panel->zoom_out();
        QCOMPARE(m_panel->get_scale(), 1.0);
        m_panel->zoom_by(0.25);
        QCOMPARE(m_panel->get_scale(), 0.25);
        m_panel->zoom_fit();
        QCOMPARE(m_panel->get_scale(), std::min(400.0 / 100, 300.0 / 80) * 0.95);
        QCOMPARE(scale.last().at(0).toDouble(), m_panel->get_scale());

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
        QSignalSpy scale(m_panel, &ImagePanel::scale_changed);
        QSignalSpy moved(m_panel, &ImagePanel::mouse_moved);
        const int expected_right[] = {90, 180, 270, 0};
        for (const int r : expected_right) {
            m_panel->rotate_right();
            QCOMPARE(m_panel->get_rotation(), r);
        }
        m_panel->rotate_left();
        QCOMPARE(m_panel->get_rotation(), 270);
        QCOMPARE(scale.count() + moved.count(), 0);
        QCOMPARE(m_panel->get_color_at(5, 6), code_of(5, 6));
    }

    void center_on_puts_the_point_in_the_middle()
    {
        QImage big(750, 1334, QImage::Format_RGB32);
        big.fill(Qt::gray);
        m_panel->set_image(big);
        m_panel->set_scale(0.25);
        m_panel->center_on(100, 200);
        QCOMPARE(m_panel->get_offset(), QPointF(68.75, 116.75));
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
        m_panel->move_cursor_to(target.x(), target.y());
        QCOMPARE(m_panel->get_cursor_pos(), expected);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(2).toInt(), code_of(expected.x(), expected.y()));
        m_panel->move_cursor_by(INT_MAX, INT_MIN);
        QCOMPARE(m_panel->get_cursor_pos(), QPoint(99, 0));
        // The cross's shown flag belongs to the pointer, not to cursor calls.
        QVERIFY(!m_panel->is_cross_shown());
    }

    void grid_size_is_clamped()
    {
        m_panel->set_grid_size(1);
        QCOMPARE(m_panel->grid_size(), 4);
        m_panel->set_grid_size(1000);
        QCOMPARE(m_panel->grid_size(), 64);
        QCOMPARE(m_panel->toggle_grid(), true);
        QCOMPARE(m_panel->toggle_grid(), false);
    }

    // ---- pointer ------------------------------------------------------------------------

    void pointer_over_image_shows_the_cross_and_reports_the_pixel()
    {
        m_panel->set_scale(3.0);
        QSignalSpy moved(m_panel, &ImagePanel::mouse_moved);
        QSignalSpy left(m_panel, &ImagePanel::mouse_left);
        move(at(12, 34));
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0), (QVariantList{12, 34, code_of(12, 34)}));
        QVERIFY(m_panel->is_cross_shown());
        QCOMPARE(m_panel->cursor().shape(), Qt::BlankCursor);
        const PosColor current = m_panel->get_current_pos_color();
        QCOMPARE(current.x, 12);
        QCOMPARE(current.rgb(), code_of(12, 34));

        // Off the image but inside the widget: the cross goes, the arrow comes back.
        move(QPoint(2, 2));
        QCOMPARE(left.count(), 1);
        QCOMPARE(moved.count(), 1);
        QVERIFY(!m_panel->is_cross_shown());
        QCOMPARE(m_panel->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(m_panel->get_current_pos_color().is_undefined());
        move(QPoint(3, 3));
        QCOMPARE(left.count(), 1);

        move(at(0, 0));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(m_panel, &leave);
        QCOMPARE(left.count(), 2);
        QVERIFY(!m_panel->is_cross_shown());
    }

    void click_or_not_data()
    {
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
            QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, {}, start + detour);
            QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, {}, start + release);
        }
        QTest::mouseRelease(window(), Qt::LeftButton, {}, start + release, hold_ms);
        QCOMPARE(clicked.count(), clicks ? 1 : 0);
        if (clicks) {
            const QPoint cursor = m_panel->get_cursor_pos();
            QCOMPARE(clicked.at(0),
                     (QVariantList{cursor.x(), cursor.y(), code_of(cursor.x(), cursor.y()),
                                   QVariant::fromValue(Qt::LeftButton)}));
        }
        QCOMPARE(as.count(), 0);
    }

    void modifier_clicks_data()
    {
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
        QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, mods, from + QPoint(2, 1));
        QCOMPARE(as.count() + xc.count(), 0);
        // The drag is recognised on the first far move; a pan then follows the next ones.
        QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, mods, to - QPoint(1, 0));
        QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, mods, to);
        QTest::mouseRelease(window(), Qt::LeftButton, mods, to);
        QCOMPARE(clicked.count(), 0);
        const QVariantList rect{10, 12, 40, 33};
        if (expected == QLatin1String("pan")) {
            QCOMPARE(as.count() + xc.count(), 0);
            QCOMPARE(m_panel->get_offset(), QPointF(to - from));
            QCOMPARE(m_panel->cursor().shape(), Qt::BlankCursor);
        } else {
            QSignalSpy &hit = expected == QLatin1String("as") ? as : xc;
            QCOMPARE(as.count() + xc.count(), hit.count());
            QCOMPARE(hit.last(), rect);
            QCOMPARE(m_panel->get_offset(), QPointF(0, 0));
        }
    }

    void shift_after_a_pan_started_keeps_panning()
    {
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
        QCOMPARE(m_panel->get_offset(), QPointF(25, 5));
    }

    void shift_drag_from_beside_the_image_reports_the_outside_start()
    {
        // Scale 1: the 100 x 80 image spans widget x 150..249, y 110..189.
        QSignalSpy as(m_panel, &ImagePanel::rect_as_changed);
        const QPoint outside(140, 100);
        QTest::mousePress(window(), Qt::LeftButton, Qt::ShiftModifier, outside);
        QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, Qt::ShiftModifier, at(5, 6));
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::ShiftModifier, at(5, 6));
        QVERIFY(as.count() >= 1);
        QCOMPARE(as.last(), (QVariantList{-10, -10, 5, 6}));
    }

    void middle_button_pans()
    {
        m_panel->set_scale(2.0);
        m_panel->rotate_right();
        const QPoint from = at(30, 30);
        QSignalSpy clicked(m_panel, &ImagePanel::mouse_clicked);
        QSignalSpy as(m_panel, &ImagePanel::rect_as_changed);
        QSignalSpy xc(m_panel, &ImagePanel::rect_xc_changed);
        QTest::mousePress(window(), Qt::MiddleButton, {}, from);
        QCOMPARE(m_panel->cursor().shape(), Qt::ClosedHandCursor);
        QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, Qt::ShiftModifier,
                          from + QPoint(-30, 20));
        QTest::mouseRelease(window(), Qt::MiddleButton, {}, from + QPoint(-30, 20));
        QCOMPARE(m_panel->get_offset(), QPointF(-30, 20));
        QCOMPARE(m_panel->cursor().shape(), Qt::BlankCursor);
        QCOMPARE(clicked.count() + as.count() + xc.count(), 0);
        // The image moved with the pointer: the same pixel is under it again.
        QCOMPARE(m_panel->map_to_image(from + QPoint(-30, 20)), QPoint(30, 30));
    }

    void double_click_reports_the_pixel()
    {
        m_panel->set_scale(3.0);
        const QPoint p = at(9, 70);
        move(p);
        QSignalSpy dbl(m_panel, &ImagePanel::mouse_double_clicked);
        QTest::mouseDClick(window(), Qt::LeftButton, {}, p);
        QCOMPARE(dbl.count(), 1);
        QCOMPARE(dbl.at(0), (QVariantList{9, 70, code_of(9, 70)}));
        // Off the image no double click is reported.
        QTest::mouseDClick(window(), Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(dbl.count(), 1);
    }

    void wheel_goes_to_the_parent()
    {
        QSignalSpy scale(m_panel, &ImagePanel::scale_changed);
        const QPointF pos(200, 150);
        QWheelEvent wheel(pos, m_panel->mapToGlobal(pos), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Spontaneous, as from the window system: only those travel on to the parent.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        QApplication::instance()->notify(m_panel, &wheel);
        QCOMPARE(m_host->wheels, 1);
        QCOMPARE(scale.count(), 0);
        QCOMPARE(m_panel->get_scale(), 1.0);
    }

    void context_menu_copies_the_last_pixel()
    {
        m_panel->set_scale(2.0);
        const QPoint p = at(33, 44);
        move(p);
        QTest::mouseClick(window(), Qt::RightButton, {}, p);
        QMenu *menu = m_panel->findChild<QMenu *>(QStringLiteral("image_panel_menu"));
        QVERIFY(menu);
        const QString rgb = QStringLiteral("0x%1").arg(code_of(33, 44), 6, 16, QChar('0'));
        QStringList texts;
        for (QAction *a : menu->actions()) {
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        QCOMPARE(
            texts,
            (QStringList{QStringLiteral("复制坐标: (33, 44)"), QStringLiteral("复制颜色: ") + rgb,
                         QStringLiteral("复制全部: 33, 44, ") + rgb, QStringLiteral("-"),
                         QStringLiteral("复制图像到剪贴板"), QStringLiteral("保存图像..."),
                         QStringLiteral("-"), QStringLiteral("缩放"), QStringLiteral("重置视图")}));
        menu->actions().at(2)->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("33, 44, ") + rgb);
        menu->actions().at(0)->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("33, 44"));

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
        menu->actions().at(8)->trigger();
        QCOMPARE(m_panel->get_scale(), 1.0);
        QCOMPARE(m_panel->get_rotation(), 0);
        menu->close();
    }

    void no_context_menu_without_image()
    {
        m_panel->set_image(QImage());
        QTest::mouseClick(window(), Qt::RightButton, {}, QPoint(100, 100));
        QVERIFY(!m_panel->findChild<QMenu *>(QStringLiteral("image_panel_menu")));
    }

    // ---- keys ---------------------------------------------------------------------------

    void keys_with_the_cross_shown_data()
    {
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
        move(at(20, 30));
        QVERIFY(m_panel->is_cross_shown());
        QSignalSpy numbers(m_panel, &ImagePanel::number_key_pressed);
        QSignalSpy clicked(m_panel, &ImagePanel::mouse_clicked);
        QTest::keyClick(m_panel, Qt::Key(key), mods);
        QCOMPARE(m_panel->get_cursor_pos(), cursor);
        QCOMPARE(clicked.count(), clicks ? 1 : 0);
        QCOMPARE(numbers.count(), number_index >= 0 ? 1 : 0);
        if (number_index >= 0) {
            QCOMPARE(numbers.at(0), (QVariantList{number_index, 20, 30, code_of(20, 30)}));
        }
        QCOMPARE(m_panel->get_rotation(), rotation);
        QVERIFY(m_host->keys.isEmpty());
    }

    void keys_without_the_cross()
    {
        QSignalSpy numbers(m_panel, &ImagePanel::number_key_pressed);
        QSignalSpy clicked(m_panel, &ImagePanel::mouse_clicked);
        for (const Qt::Key key : {Qt::Key_3, Qt::Key_0, Qt::Key_A}) {
            QTest::keyClick(m_panel, key);
        }
        QCOMPARE(m_host->keys, (QList<int>{Qt::Key_3, Qt::Key_0, Qt::Key_A}));
        QTest::keyClick(m_panel, Qt::Key_Return);
        QCOMPARE(numbers.count() + clicked.count(), 0);

        // Without an image the panel still keeps its own keys from the parent.
        m_panel->set_image(QImage());
        m_host->keys.clear();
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
        m_panel->rotate_right();
        QSignalSpy scale(m_panel, &ImagePanel::scale_changed);
        QTest::keyClick(m_panel, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_panel->get_image_size(), QSize(13, 7));
        QCOMPARE(m_panel->get_color_at(12, 6), code_of(12, 6));
        QCOMPARE(m_panel->get_rotation(), 0);
        QCOMPARE(scale.count(), 1);

        // Text on the clipboard changes nothing.
        QApplication::clipboard()->setText(QStringLiteral("not an image"));
        QTest::keyClick(m_panel, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_panel->get_image_size(), QSize(13, 7));
    }

    // ---- drag and drop ------------------------------------------------------------------

    void drops_load_the_first_decodable_file()
    {
        const QString good = write_file(QStringLiteral("drop.png"), png_bytes(coded_image(21, 9)));
        const QString broken = write_file(QStringLiteral("broken.png"), QByteArray("junk"));
        const QString text = write_file(QStringLiteral("notes.txt"), QByteArray("text"));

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
        QVERIFY(enter_accepted({QUrl::fromLocalFile(text), QUrl::fromLocalFile(good)}));
        QVERIFY(enter_accepted({QUrl::fromLocalFile(m_dir.filePath("SHOT.JPEG"))}));
        QVERIFY(!enter_accepted({QUrl::fromLocalFile(text)}));
        QVERIFY(!enter_accepted({QUrl(QStringLiteral("https://example.invalid/a.png"))}));

        // A file that does not decode leaves the shown image as it was.
        QVERIFY(!drop({QUrl::fromLocalFile(broken)}));
        QCOMPARE(m_panel->get_image_size(), QSize(100, 80));

        QSignalSpy scale(m_panel, &ImagePanel::scale_changed);
        QVERIFY(drop({QUrl::fromLocalFile(broken), QUrl::fromLocalFile(good)}));
        QCOMPARE(m_panel->get_image_size(), QSize(21, 9));
        QCOMPARE(m_panel->file_path(), good);
        QCOMPARE(m_panel->get_color_at(20, 8), code_of(20, 8));
        QCOMPARE(scale.count(), 1);
    }

    // ---- painting -----------------------------------------------------------------------

    void rectangles_are_drawn_unless_all_corners_are_zero()
    {
        m_panel->set_scale(2.0);
        const QImage plain = m_panel->grab().toImage();

        m_panel->set_as_rect(PosColor(0, 0, 1, 2, 3), PosColor(0, 0, 1, 2, 3), true);
        QCOMPARE(m_panel->grab().toImage(), plain);
        m_panel->set_as_rect(PosColor(10, 10, 0, 0, 0), PosColor::undefined(), true);
        QCOMPARE(m_panel->grab().toImage(), plain);

        m_panel->set_as_rect(PosColor(40, 10, 0, 0, 0), PosColor(10, 30, 0, 0, 0), false);
        QCOMPARE(m_panel->grab().toImage(), plain);
        m_panel->set_as_rect(PosColor(40, 10, 0, 0, 0), PosColor(10, 30, 0, 0, 0), true);
        const QImage with_as = m_panel->grab().toImage();
        // The top edge runs along y = 10 from x = 10 to 40: green there, the image elsewhere.
        const QPoint edge = pointer_at(m_panel->map_from_image(25, 10) - QPointF(0, 1));
        const QColor on_edge = with_as.pixelColor(edge);
        QVERIFY2(on_edge.green() > on_edge.red() + 60 && on_edge.green() > on_edge.blue() + 60,
                 qPrintable(on_edge.name()));
        const QPoint inside = pointer_at(m_panel->map_from_image(25, 20));
        QCOMPARE(with_as.pixel(inside), plain.pixel(inside));

        m_panel->set_xc_rect(PosColor(60, 50, 0, 0, 0), PosColor(90, 70, 0, 0, 0), true);
        const QPoint xc_edge = pointer_at(m_panel->map_from_image(75, 50) - QPointF(0, 1));
        const QColor blue = m_panel->grab().toImage().pixelColor(xc_edge);
        QVERIFY2(blue.blue() > blue.red() + 60, qPrintable(blue.name()));
    }

    void markers_are_drawn_at_their_pixels()
    {
        QImage black(100, 80, QImage::Format_RGB32);
        black.fill(Qt::black);
        m_panel->set_image(black);
        m_panel->set_scale(4.0);
        const QImage plain = m_panel->grab().toImage();
        m_panel->set_markers({PosColor::undefined(), PosColor(30, 20, 1, 1, 1)});
        const QImage marked = m_panel->grab().toImage();
        // White cross through the middle of the marked pixel; the undefined entry draws nothing.
        const QPoint centre = pointer_at(m_panel->map_from_image(30, 20));
        QCOMPARE(marked.pixelColor(centre + QPoint(12, 0)), QColor(Qt::white));
        QCOMPARE(marked.pixelColor(centre + QPoint(0, -12)), QColor(Qt::white));
        QCOMPARE(marked.pixel(pointer_at(m_panel->map_from_image(0, 0))),
                 plain.pixel(pointer_at(m_panel->map_from_image(0, 0))));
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
        for (const QPoint p : {at(10, 10), at(11, 10), at(40, 60), at(99, 79), at(50, 40)}) {
            move(p);
            QTest::qWait(5);
        }
        // Let the pending partial updates reach the backing store, and nothing more.
        QTest::qWait(20);
        const QImage screen = window()->screen()->grabWindow(window()->winId()).toImage();
        const QImage fresh = m_host->grab().toImage();
        QCOMPARE(screen.size(), fresh.size());
        QCOMPARE(screen.convertToFormat(QImage::Format_RGB32),
                 fresh.convertToFormat(QImage::Format_RGB32));
    }
};

QTEST_MAIN(TestImagePanel)
#include "test_image_panel.moc"
