/*
 * Tests the colour picker module end to end. It covers loading images from files, bytes and QImage
 * values into tabs, and how each tab's image panel feeds the status bar, the magnifier and the
 * colour section's cursor line; the status bar is also tested on its own. Helpers build image
 * bytes in memory, including a hand-made PNG header with a valid chunk checksum, so malformed and
 * lying files reach the loaders. Each test starts from a cleared config, so a default scale stored
 * by one row does not reach the next, and files are written under an isolated temporary directory.
 * Tabs are driven both through the module's methods and by emitting the panels' and tab bar's
 * signals directly.
 */
#include "common/test_support.h"
#include "core/config.h"
#include "ui/modules/color_picker/color_picker_module.h"
#include "ui/modules/color_picker/color_section.h"
#include "ui/modules/color_picker/image_panel.h"
#include "ui/modules/color_picker/image_status_bar.h"
#include "ui/modules/color_picker/image_toolbar.h"
#include "ui/modules/color_picker/zoom_panel.h"
#include "ui/modules/color_picker/zoom_section.h"
#include "ui/modules/widgets/closable_tab_widget.h"
#include "ui/modules/widgets/scrollable_tab_bar.h"
#include "ui/skin/skin_manager.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>
#include <QUrl>
#include <QtEndian>
#include <QtTest>

namespace {

QByteArray encode(const QImage &image, const char *format)
{
    // Encodes into a byte array through an in-memory buffer, so no file is needed.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    return img;
}

quint32 crc32_of(const QByteArray &data)
{
    // Bitwise CRC-32 of the kind PNG chunks carry: start from all ones, process one bit at a time,
    // and invert at the end.
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        crc ^= static_cast<quint8>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG signature and IHDR chunk (with a correct CRC) claiming w x h, then nothing.
QByteArray png_header_claiming(quint32 w, quint32 h)
{
    // The checksum covers the chunk type and its data, so both go into chunk before it is
    // computed; the length is written outside it.
    QByteArray chunk("IHDR");
    char be[4];
    qToBigEndian(w, be);
    chunk.append(be, 4);
    qToBigEndian(h, be);
    chunk.append(be, 4);
    chunk.append("\x08\x06\x00\x00\x00", 5);
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    // 13 is the data length: 4 bytes of width, 4 of height and the 5 bytes appended above.
    qToBigEndian(quint32(13), be);
    out.append(be, 4);
    out.append(chunk);
    const quint32 crc = crc32_of(chunk);
    qToBigEndian(crc, be);
    out.append(be, 4);
    return out;
}

} // namespace

class TestColorPickerModule : public QObject
{
    Q_OBJECT

    QString m_dir;

    QString write_file(const QString &name, const QByteArray &bytes)
    {
        // Returns an empty string if the file cannot be opened; callers check for that.
        const QString path = m_dir + QLatin1Char('/') + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(bytes);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        // Created once for the whole run; each test writes its own file names into it.
        m_dir = test_support::temp_root() + QStringLiteral("/images");
        QDir().mkpath(m_dir);
    }
    // Runs before every test function and every data row, so config values set by one row are gone
    // for the next.
    void init() { config().clear(); }

    void bad_input_opens_no_tab_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");

        // Valid encodings of the same gradient, which the rows below cut in various ways.
        const QByteArray png = encode(gradient(64, 64), "PNG");
        const QByteArray jpg = encode(gradient(64, 64), "JPEG");
        QTest::newRow("zero bytes") << QByteArray() << "empty.png";
        QTest::newRow("text named png") << QByteArray("hello, this is not an image\n") << "a.png";
        QTest::newRow("truncated png") << png.left(png.size() / 2) << "cut.png";
        QTest::newRow("truncated jpeg") << jpg.left(jpg.size() / 2) << "cut.jpg";
        QTest::newRow("jpeg missing its last bytes") << jpg.left(jpg.size() - 40) << "end.jpg";
        QTest::newRow("png signature only") << png.left(8) << "sig.png";
        // Claims an image far larger than the bytes that follow; loading must refuse it rather
        // than open a tab.
        QTest::newRow("header claims 60000 x 60000")
            << png_header_claiming(60000, 60000) << "huge.png";
        QTest::newRow("header claims 100 x 100, no data")
            << png_header_claiming(100, 100) << "lying.png";
        QTest::newRow("png header then junk")
            << png_header_claiming(8, 8) + QByteArray(200, '\x5a') << "junk.png";
        QTest::newRow("bmp magic only") << QByteArray("BM\x00\x00", 4) << "a.bmp";
    }
    void bad_input_opens_no_tab()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);

        const QString path = write_file(name, bytes);
        QVERIFY(!path.isEmpty());
        ColorPickerModule module;
        QSignalSpy loaded(&module, &ColorPickerModule::image_loaded);
        // The file loader, the generic path loader, raw bytes and bytes wrapped in a QVariant must
        // each refuse, and none may leave behind a tab, a loaded signal or a current panel.
        QVERIFY(!module.load_image_file(path));
        QVERIFY(!module.load_image(path));
        QVERIFY(!module.load_image_data(bytes));
        QVERIFY(!module.add_image_tab(QVariant(bytes), QStringLiteral("x")));
        QCOMPARE(module.images_tab()->count(), 0);
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(module.get_current_image_panel(), nullptr);
    }

    void missing_paths_and_other_data_are_refused()
    {
        ColorPickerModule module;
        QVERIFY(!module.load_image_file(m_dir + QStringLiteral("/does-not-exist.png")));
        QVERIFY(!module.load_image_file(m_dir));
        QVERIFY(!module.load_image_file(QString()));
        // add_image_tab refuses an int, a string naming a file and a null QImage.
        QVERIFY(!module.add_image_tab(QVariant(42), QStringLiteral("n")));
        QVERIFY(!module.add_image_tab(QVariant(QStringLiteral("a.png")), QStringLiteral("n")));
        QVERIFY(!module.add_image_tab(QImage(), QStringLiteral("n")));
        QCOMPARE(module.images_tab()->count(), 0);
        // With no tab open, the commands that act on the current panel report failure; the zoom
        // calls return nothing and must simply not crash.
        QVERIFY(!module.rotate_left());
        QVERIFY(!module.rotate_right());
        QVERIFY(!module.save_image(m_dir + QStringLiteral("/out.png")));
        QVERIFY(!module.close_current_image_tab());
        module.set_zoom(2.0);
        module.zoom_fit();
        module.zoom_100();
    }

    void good_images_open_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");

        QTest::newRow("1 x 1 png") << encode(gradient(1, 1), "PNG") << "one.png" << QSize(1, 1);
        QTest::newRow("jpeg") << encode(gradient(40, 30), "JPEG") << "photo.jpg" << QSize(40, 30);
        QTest::newRow("bmp") << encode(gradient(7, 3), "BMP") << "small.bmp" << QSize(7, 3);
    }
    void good_images_open()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QSize, size);

        const QString path = write_file(name, bytes);
        ColorPickerModule module;
        QSignalSpy loaded(&module, &ColorPickerModule::image_loaded);
        QVERIFY(module.load_image_file(path));
        QCOMPARE(module.images_tab()->count(), 1);
        // A tab opened from a file takes the file's name as its title.
        QCOMPARE(module.images_tab()->tabText(0), name);
        QCOMPARE(loaded.count(), 1);
        // image_loaded carries the loaded image as its first argument.
        QCOMPARE(loaded.at(0).at(0).value<QImage>().size(), size);
        QCOMPARE(module.statusbar()->size_label()->text(),
                 QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
        QCOMPARE(module.zoom_section()->zoom_panel()->image().size(), size);

        QVERIFY(module.load_image_data(bytes));
        QCOMPARE(module.images_tab()->count(), 2);
        // A tab opened from bytes gets a generated title of IMG_, seventeen digits and .png, and
        // its panel has no file path.
        QVERIFY(QRegularExpression(QStringLiteral("^IMG_\\d{17}\\.png$"))
                    .match(module.images_tab()->tabText(1))
                    .hasMatch());
        QVERIFY(module.get_current_image_panel()->file_path().isEmpty());
    }

    void new_tabs_open_at_the_default_scale_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("percent");

        // An unset or non-numeric default_scale falls back to 0.25, and a stored 50 is clamped to
        // 8.
        QTest::newRow("unset") << QVariant() << 0.25 << "25%";
        QTest::newRow("not a number") << QVariant(QStringLiteral("big")) << 0.25 << "25%";
        QTest::newRow("two") << QVariant(2.0) << 2.0 << "200%";
        QTest::newRow("clamped high") << QVariant(50.0) << 8.0 << "800%";
        QTest::newRow("one, unchanged by set_scale") << QVariant(1.0) << 1.0 << "100%";
    }
    void new_tabs_open_at_the_default_scale()
    {
        QFETCH(QVariant, stored);
        QFETCH(double, scale);
        QFETCH(QString, percent);

        if (stored.isValid())
            config().set(QStringLiteral("General"), QStringLiteral("default_scale"), stored);
        ColorPickerModule module;
        module.resize(900, 700);
        QVERIFY(module.add_image_tab(gradient(20, 10), QStringLiteral("first")));
        // Changing the first tab's scale must not carry over: the second tab opens at the
        // configured default.
        module.get_current_image_panel()->set_scale(3.0);
        QVERIFY(module.add_image_tab(gradient(30, 15), QStringLiteral("second")));
        QCOMPARE(module.images_tab()->count(), 2);
        QCOMPARE(module.images_tab()->currentIndex(), 1);
        QCOMPARE(module.get_current_image_panel()->get_scale(), scale);
        // The status bar shows the new tab's scale as a percentage, so 2.0 shows as 200%.
        QCOMPARE(module.statusbar()->scale_label()->text(), percent);
    }

    void pointer_moves_feed_status_magnifier_and_cursor_line()
    {
        ColorPickerModule module;
        module.resize(1000, 800);
        module.show();
        QVERIFY(QTest::qWaitForWindowExposed(&module));
        QImage img = gradient(60, 40);
        // A single distinct pixel, so the reported colour proves the exact pixel was hit.
        img.setPixel(17, 23, qRgb(0x12, 0x34, 0x56));
        QVERIFY(module.add_image_tab(img, QStringLiteral("img")));
        ImagePanel *panel = module.get_current_image_panel();
        panel->set_scale(4.0);
        QSignalSpy moved(&module, &ColorPickerModule::mouse_moved);

        // map_from_image gives the widget point that shows image pixel (17, 23) at scale 4.
        QTest::mouseMove(panel, panel->map_from_image(17, 23).toPoint());
        // QTRY_COMPARE spins the event loop until the move has been delivered.
        QTRY_COMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(0).toInt(), 17);
        QCOMPARE(moved.at(0).at(1).toInt(), 23);
        QCOMPARE(moved.at(0).at(2).toInt(), 0x123456);
        QCOMPARE(module.statusbar()->xy_label()->text(), QStringLiteral("XY: (17, 23)"));
        QCOMPARE(module.statusbar()->color_label()->text(), QStringLiteral("color: 0x123456"));
        // 0x123456 splits into 0x12, 0x34 and 0x56, which are 18, 52 and 86.
        QCOMPARE(module.statusbar()->rgb_label()->text(), QStringLiteral("RGB: (18, 52, 86)"));
        QCOMPARE(module.statusbar()->size_label()->text(), QStringLiteral("60 x 40"));
        QCOMPARE(module.zoom_section()->zoom_panel()->center(), QPoint(17, 23));
        QCOMPARE(module.color_section()->cursor_label()->text(),
                 QStringLiteral("(17, 23): 0x123456: (18, 52, 86)"));

        // Off the image nothing changes and nothing is announced.
        QTest::mouseMove(panel, QPoint(2, 2));
        // Point (2, 2) is expected to lie off the image; the wait lets any queued signal arrive
        // before the count is checked.
        QTest::qWait(50);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(module.statusbar()->xy_label()->text(), QStringLiteral("XY: (17, 23)"));
        QCOMPARE(module.zoom_section()->zoom_panel()->center(), QPoint(17, 23));
    }

    void forwarded_panel_signals_and_digit_keys()
    {
        ColorPickerModule module;
        QVERIFY(module.add_image_tab(gradient(10, 10), QStringLiteral("img")));
        ImagePanel *panel = module.get_current_image_panel();
        QSignalSpy clicked(&module, &ColorPickerModule::mouse_clicked);
        QSignalSpy as(&module, &ColorPickerModule::rect_as_changed);
        QSignalSpy xc_cleared(&module, &ColorPickerModule::rect_xc_cleared);
        QSignalSpy scale(&module, &ColorPickerModule::scale_changed);
        // Emitting the panel's signals directly checks that the module re-emits each one with its
        // arguments.
        Q_EMIT panel->mouse_clicked(1, 2, 3, Qt::LeftButton);
        Q_EMIT panel->rect_as_changed(1, 2, 3, 4);
        Q_EMIT panel->rect_xc_cleared();
        // The panel's scale change reaches the module, which updates the label to 200%.
        panel->set_scale(2.0);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(2).toInt(), 3);
        QCOMPARE(as.at(0).at(3).toInt(), 4);
        QCOMPARE(xc_cleared.count(), 1);
        QCOMPARE(scale.at(0).at(0).toDouble(), 2.0);
        QCOMPARE(module.statusbar()->scale_label()->text(), QStringLiteral("200%"));

        QSignalSpy text(module.color_section(), &ColorSection::register_text_changed);
        // A digit key gives register 9 the text x, y and the colour as lowercase six-digit hex.
        Q_EMIT panel->number_key_pressed(9, 4, 5, 0x00FF80);
        QCOMPARE(text.count(), 1);
        QCOMPARE(text.at(0).at(0).toInt(), 9);
        QCOMPARE(text.at(0).at(1).toString(), QStringLiteral("4, 5, 0x00ff80"));
    }

    void toolbar_and_tab_switches_act_on_the_current_panel()
    {
        ColorPickerModule module;
        const QImage first = gradient(11, 11);
        QVERIFY(module.add_image_tab(first, QStringLiteral("a")));
        QVERIFY(module.add_image_tab(gradient(22, 22), QStringLiteral("b")));
        ImagePanel *second = module.get_current_image_panel();
        QList<QToolButton *> buttons = module.toolbar()->buttons();
        // Seven buttons; by the results below, button 6 turns right, 5 turns left, 2 doubles the
        // scale, 3 halves it and 4 sets 100%.
        QCOMPARE(buttons.size(), 7);
        // With the config cleared the tab starts at 0.25, so one zoom-in gives 0.5 and two
        // zoom-outs from there give 0.125.
        buttons[6]->click();
        QCOMPARE(second->get_rotation(), 90);
        // Two left turns from 90 degrees give -90, reported as 270.
        buttons[5]->click();
        buttons[5]->click();
        QCOMPARE(second->get_rotation(), 270);
        buttons[2]->click();
        QCOMPARE(second->get_scale(), 0.5);
        buttons[3]->click();
        buttons[3]->click();
        QCOMPARE(second->get_scale(), 0.125);
        buttons[4]->click();
        QCOMPARE(second->get_scale(), 1.0);
        // Resetting the zoom leaves the rotation as it was.
        QCOMPARE(second->get_rotation(), 270);

        QCOMPARE(module.zoom_section()->zoom_panel()->image().size(), QSize(22, 22));
        // Emitting tab_clicked switches the current tab as a click would; the magnifier follows,
        // and the first panel's rotation is still 0, so rotation is kept per panel.
        Q_EMIT module.images_tab()->tab_bar()->tab_clicked(0);
        QCOMPARE(module.zoom_section()->zoom_panel()->image().size(), QSize(11, 11));
        QCOMPARE(module.get_current_image_panel()->get_rotation(), 0);

        const QString out = m_dir + QStringLiteral("/saved.png");
        // save_image writes the current tab's image, now the 11 by 11 one, and fails when the
        // target directory does not exist.
        QVERIFY(module.save_image(out));
        QCOMPARE(QImage(out).size(), QSize(11, 11));
        QVERIFY(!module.save_image(m_dir + QStringLiteral("/no/such/dir/x.png")));
    }

    // A panel that takes a new image by its own keys or a drop is a new image to the module too:
    // the magnifier shows it and the tab's title names where it came from.
    void replaced_images_reach_the_magnifier_and_the_tab()
    {
        ColorPickerModule module;
        module.resize(1000, 700);
        module.show();
        QVERIFY(QTest::qWaitForWindowExposed(&module));
        const QString first = write_file(QStringLiteral("first.png"), encode(gradient(30, 20), "PNG"));
        QVERIFY(module.load_image_file(first));
        QVERIFY(module.add_image_tab(gradient(8, 8), QStringLiteral("other")));
        // The first tab is made current again, so the paste and the drop go to the panel loaded
        // from a file.
        module.images_tab()->setCurrentIndex(0);
        ImagePanel *panel = module.get_current_image_panel();
        QCOMPARE(panel->file_path(), first);

        QImage pasted = gradient(13, 7);
        pasted.setPixel(0, 0, qRgb(0xAB, 0xCD, 0xEF));
        QApplication::clipboard()->setImage(pasted);
        // Ctrl+V replaces the current panel's image with the clipboard's, and only that tab's
        // title changes.
        QTest::keyClick(panel, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(panel->get_image_size(), QSize(13, 7));
        QCOMPARE(module.images_tab()->tabText(0), QStringLiteral("Clipboard"));
        QCOMPARE(module.images_tab()->tabText(1), QStringLiteral("other"));
        ZoomPanel *zoom = module.zoom_section()->zoom_panel();
        QCOMPARE(zoom->image().size(), QSize(13, 7));
        // After the replacement the magnifier is centred on the panel's cursor position and the
        // scale label reads 100%.
        QCOMPARE(zoom->center(), panel->get_cursor_pos());
        QCOMPARE(module.statusbar()->scale_label()->text(), QStringLiteral("100%"));

        const QString second =
            write_file(QStringLiteral("second.png"), encode(gradient(17, 9), "PNG"));
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(second)});
        // The drag must be accepted on entry before the drop is sent.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(panel, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(panel, &drop);
        QVERIFY(drop.isAccepted());
        // A dropped local file replaces both the image and the panel's file path, and the tab
        // takes the file's name as its title.
        QCOMPARE(panel->file_path(), second);
        QCOMPARE(module.images_tab()->tabText(0), QStringLiteral("second.png"));
        QCOMPARE(zoom->image().size(), QSize(17, 9));
        QCOMPARE(module.statusbar()->size_label()->text(), QStringLiteral("17 x 9"));
    }

    // The status bar, the magnifier and the cursor line always show the current tab, and show
    // nothing once no tab is left.
    void tab_switches_and_the_last_close_follow_the_current_tab()
    {
        ColorPickerModule module;
        module.resize(1000, 700);
        QVERIFY(module.add_image_tab(gradient(11, 11), QStringLiteral("a")));
        ImagePanel *first = module.get_current_image_panel();
        first->set_scale(3.0);
        QVERIFY(module.add_image_tab(gradient(22, 12), QStringLiteral("b")));
        ImagePanel *second = module.get_current_image_panel();
        // The second tab opened at the default 0.25, while the first was set to 3.0.
        QCOMPARE(module.statusbar()->scale_label()->text(), QStringLiteral("25%"));
        // Masked to 24 bits, matching the colours the panel reports.
        Q_EMIT second->mouse_moved(21, 11, gradient(22, 12).pixel(21, 11) & 0xFFFFFF);
        QCOMPARE(module.statusbar()->size_label()->text(), QStringLiteral("22 x 12"));

        Q_EMIT module.images_tab()->tab_bar()->tab_clicked(0);
        QCOMPARE(module.statusbar()->scale_label()->text(), QStringLiteral("300%"));
        QCOMPARE(module.statusbar()->size_label()->text(), QStringLiteral("11 x 11"));
        QCOMPARE(module.zoom_section()->zoom_panel()->image().size(), QSize(11, 11));
        QCOMPARE(module.zoom_section()->zoom_panel()->center(), first->get_cursor_pos());

        // Closing the current tab shows the one that takes its place.
        QVERIFY(module.close_current_image_tab());
        QCOMPARE(module.statusbar()->scale_label()->text(), QStringLiteral("25%"));
        QCOMPARE(module.zoom_section()->zoom_panel()->image().size(), QSize(22, 12));

        Q_EMIT module.get_current_image_panel()->mouse_moved(3, 4, 0x030407);
        QCOMPARE(module.color_section()->cursor_label()->text(),
                 QStringLiteral("(3, 4): 0x030407: (3, 4, 7)"));
        // Closing the last tab resets the cursor line and every status field: zeros, '-' for size
        // and 100% for scale.
        QVERIFY(module.close_current_image_tab());
        QVERIFY(module.zoom_section()->zoom_panel()->image().isNull());
        QCOMPARE(module.color_section()->cursor_label()->text(),
                 QStringLiteral("(0, 0): 0x000000: (0, 0, 0)"));
        ImageStatusBar *bar = module.statusbar();
        QCOMPARE(bar->xy_label()->text(), QStringLiteral("XY: (0, 0)"));
        QCOMPARE(bar->color_label()->text(), QStringLiteral("color: 0x000000"));
        QCOMPARE(bar->rgb_label()->text(), QStringLiteral("RGB: (0, 0, 0)"));
        QCOMPARE(bar->size_label()->text(), QStringLiteral("-"));
        QCOMPARE(bar->scale_label()->text(), QStringLiteral("100%"));
    }

    void closing_a_tab_destroys_its_panel()
    {
        ColorPickerModule module;
        QVERIFY(module.add_image_tab(gradient(5, 5), QStringLiteral("a")));
        QVERIFY(module.add_image_tab(gradient(6, 6), QStringLiteral("b")));
        QPointer<ImagePanel> first = qobject_cast<ImagePanel *>(module.images_tab()->widget(0));
        QPointer<ImagePanel> second = module.get_current_image_panel();
        // Emitting tabCloseRequested closes the tab as its close button would.
        Q_EMIT module.images_tab()->tabCloseRequested(0);
        QCOMPARE(module.images_tab()->count(), 1);
        QVERIFY(module.close_current_image_tab());
        QCOMPARE(module.images_tab()->count(), 0);
        // QTRY_VERIFY keeps processing events, so a panel deleted later from the event loop also
        // passes.
        QTRY_VERIFY(first.isNull());
        QTRY_VERIFY(second.isNull());
    }

    void status_bar_forms_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<int>("height");

        // Height depends only on the collapsed state, 28 expanded and 16 collapsed, at widths on
        // both sides of 500.
        QTest::newRow("499 expanded") << 499 << false << 28;
        QTest::newRow("500 expanded") << 500 << false << 28;
        QTest::newRow("499 collapsed") << 499 << true << 16;
        QTest::newRow("900 collapsed") << 900 << true << 16;
    }
    void status_bar_forms()
    {
        QFETCH(int, width);
        QFETCH(bool, collapsed);
        QFETCH(int, height);

        ImageStatusBar bar;
        bar.resize(width, 40);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // A click toggles the bar; when collapsed it hides the fields and shows the handle label.
        if (collapsed)
            QTest::mouseClick(&bar, Qt::LeftButton);
        QCOMPARE(bar.is_collapsed(), collapsed);
        QCOMPARE(bar.height(), height);
        QCOMPARE(bar.xy_label()->isVisible(), !collapsed);
        QCOMPARE(bar.handle_label()->isVisible(), collapsed);
        // A second click toggles it back.
        QTest::mouseClick(&bar, Qt::LeftButton);
        QCOMPARE(bar.is_collapsed(), !collapsed);
    }

    // From the narrowest the splitter allows to a wide window, the bar is one line: the shown
    // fields sit side by side within it, the pixel and its colour always among them.
    void status_bar_keeps_one_line_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("all_fields");
        QTest::newRow("narrowest pane") << 300 << false;
        QTest::newRow("sidebar open") << 420 << false;
        QTest::newRow("wide") << 1000 << true;
    }

    void status_bar_keeps_one_line()
    {
        QFETCH(int, width);
        QFETCH(bool, all_fields);
        ImageStatusBar bar;
        // Large values give long texts, which tests whether they fit at narrow widths.
        bar.update_info(1234, 2345, 0xABCDEF, 1080, 2400);
        bar.update_scale(2.5);
        bar.resize(width, 40);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(bar.height(), ImageStatusBar::EXPANDED_HEIGHT);
        QVERIFY(bar.xy_label()->isVisible());
        QVERIFY(bar.color_label()->isVisible());
        int shown = 0;
        int right = -1;
        const QList<QLabel *> fields = {bar.xy_label(), bar.color_label(), bar.rgb_label(),
                                        bar.scale_label(), bar.size_label()};
        // Fields are visited left to right; each shown one must start right of the previous one's
        // right edge, stay inside the bar and be wide enough for its whole text.
        for (QLabel *label : fields) {
            if (!label->isVisible())
                continue;
            ++shown;
            const QRect box(label->mapTo(&bar, QPoint(0, 0)), label->size());
            QVERIFY2(box.left() > right, qPrintable(label->text()));
            QVERIFY2(box.right() < bar.width(), qPrintable(label->text()));
            QVERIFY(box.top() >= 0 && box.bottom() < bar.height());
            // The whole text fits its label.
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->text()));
            right = box.right();
        }
        // At 300 and 420 at least one field must be hidden; at 1000 all five show.
        QCOMPARE(shown == fields.size(), all_fields);
    }

    void status_bar_texts_and_error_colour()
    {
        ImageStatusBar bar;
        QCOMPARE(bar.size_label()->text(), QStringLiteral("-"));
        bar.update_scale(0.125);
        // 12.5% is shown as 12%.
        QCOMPARE(bar.scale_label()->text(), QStringLiteral("12%"));
        // A zero image width shows '-' in the size field.
        bar.update_info(3, 4, 0x7F0102, 0, 10);
        QCOMPARE(bar.size_label()->text(), QStringLiteral("-"));
        bar.update_info(3, 4, 0x7F0102, 750, 1334);
        QCOMPARE(bar.xy_label()->text(), QStringLiteral("XY: (3, 4)"));
        QCOMPARE(bar.rgb_label()->text(), QStringLiteral("RGB: (127, 1, 2)"));
        QCOMPARE(bar.size_label()->text(), QStringLiteral("750 x 1334"));

        // An error status replaces the size text and takes the theme's status_error colour.
        bar.set_status(QStringLiteral("保存失败"), true);
        QCOMPARE(bar.size_label()->text(), QStringLiteral("保存失败"));
        const QString error = get_color(QStringLiteral("status_error"));
        QVERIFY(bar.size_label()->styleSheet().contains(error));
        // A scale update restores the size text but keeps the error colour until a non-error
        // status is set.
        bar.update_scale(1.5);
        QCOMPARE(bar.size_label()->text(), QStringLiteral("750 x 1334"));
        QVERIFY(bar.size_label()->styleSheet().contains(error));
        bar.set_status(QStringLiteral("ok"), false);
        QVERIFY(!bar.size_label()->styleSheet().contains(error));
    }
};

QTEST_MAIN(TestColorPickerModule)
#include "test_color_picker_module.moc"
