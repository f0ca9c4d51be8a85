// The main window between the picker's widgets and the two register stores, driven as a user
// would: mouse events on the image panel, edits in the register rows, the section's buttons.
#include "common/test_support.h"
#include "core/config.h"
#include "data/color_register_manager.h"
#include "data/region_register_manager.h"
#include "ui/main_window.h"
#include "ui/modules/panels/log_panel.h"
#include "ui/modules/panels/log_text_view.h"
#include "ui/modules/color_picker/asxc_panel.h"
#include "ui/modules/color_picker/color_picker_module.h"
#include "ui/modules/color_picker/color_register_row.h"
#include "ui/modules/color_picker/color_section.h"
#include "ui/modules/color_picker/image_panel.h"
#include "ui/modules/widgets/closable_tab_widget.h"
#include "ui/window/picker_coordinator.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace {

int colour_of(int x, int y)
{
    return ((x * 7) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 | 0x40;
}

// Builds an opaque RGB32 image whose pixel at (x, y) holds colour_of(x, y), so a test can check a
// picked colour from its coordinates alone.
QImage test_image(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, 0xFF000000u | quint32(colour_of(x, y)));
    return img;
}

// Closes the next modal box once it shows and hands back all of its label texts.
void close_next_box(QStringList *texts)
{
    // A zero-delay timer runs once the modal box's own event loop is running; if no modal widget
    // is active yet, the lambda re-arms itself for the next pass, so this must be called before
    // the call that opens the box.
    QTimer::singleShot(0, [texts] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box) {
            close_next_box(texts);
            return;
        }
        // Collects every QLabel under the box, so the caller can search the message without
        // knowing which label holds it.
        for (const QLabel *label : box->findChildren<QLabel *>())
            *texts << label->text();
        box->close();
    });
}

} // namespace

// Each test gets a new main window with one 120×90 image tab at a fixed zoom and centre, so
// pixel-to-widget mapping through at() is the same in every test.
class TestPickerCoordination : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;
    // Panel of the tab opened in init(); owned by the window, so it becomes invalid when m_window
    // is reset.
    ImagePanel *m_panel = nullptr;

    PickerCoordinator &picker() { return *m_window->picker(); }
    ColorSection &section() { return *m_window->color_picker()->color_section(); }

    // Turns an image pixel into a widget point for QTest mouse events; std::floor rounds both
    // coordinates down, even for negative ones.
    QPoint at(int x, int y) const
    {
        const QPointF c = m_panel->map_from_image(x, y);
        return {int(std::floor(c.x())), int(std::floor(c.y()))};
    }

    // Text of the first line edit in the given register row; the tests treat an empty text as a
    // row that shows no register.
    QString row_text(int index) const
    {
        return m_window->color_picker()
            ->color_section()
            ->register_row(index)
            ->findChild<QLineEdit *>()
            ->text();
    }

private Q_SLOTS:
    // Runs once before any window exists, so no test touches the user's real settings.
    void initTestCase() { test_support::isolate(); }

    void init()
    {
        // Clearing the configuration first keeps settings saved by an earlier test's window out of
        // this one.
        config().clear();
        m_window = std::make_unique<MainWindow>();
        m_window->resize(1500, 950);
        m_window->show();
        // Mouse events and geometry mapping need the window on screen, so the test stops here if
        // it never gets exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(
            m_window->color_picker()->add_image_tab(test_image(120, 90), QStringLiteral("t.png")));
        m_panel = picker().get_current_image_panel();
        QVERIFY(m_panel);
        // Zoom and centre are set explicitly, so the mapping in at() does not depend on the window
        // size or default view.
        m_panel->set_scale(4.0);
        m_panel->center_on(40, 40);
        // Lets the panel apply the new scale and centre before any test maps a point.
        QCoreApplication::processEvents();
    }

    void cleanup()
    {
        // The window is destroyed first; it owns the panel, so m_panel is cleared only afterwards.
        m_window.reset();
        m_panel = nullptr;
    }

    void left_click_picks_and_right_click_takes_it_back()
    {
        // The pointer is moved over the pixel before the click, as a real user's pointer would be.
        QTest::mouseMove(m_panel, at(10, 20));
        QTest::mouseClick(m_panel, Qt::LeftButton, Qt::NoModifier, at(10, 20));
        QTest::mouseMove(m_panel, at(30, 5));
        QTest::mouseClick(m_panel, Qt::LeftButton, Qt::NoModifier, at(30, 5));
        ColorRegisterManager &store = picker().color_registers();
        // Picks fill registers in order: the first click lands in register 0, the second in
        // register 1.
        QCOMPARE(store.get_register(0)->x, 10);
        QCOMPARE(store.get_register(0)->getRGB(), colour_of(10, 20));
        QCOMPARE(store.get_register(1)->y, 5);
        // The row shows "x, y, 0x" and six lowercase hex digits: for (30, 5), red 210 = 0xd2 and
        // green 25 = 0x19 give "30, 5, 0xd21940".
        QCOMPARE(row_text(1),
                 QStringLiteral("30, 5, 0x%1").arg(colour_of(30, 5), 6, 16, QLatin1Char('0')));

        // The panel keeps the right button for its menu; a right click reported by the module
        // takes the last pick back.
        emit m_window->color_picker()->mouse_clicked(30, 5, 0, Qt::RightButton);
        // Only the last pick is undone; register 0 keeps its colour.
        QVERIFY(store.get_register(1)->isUndef());
        QVERIFY(row_text(1).isEmpty());
        QVERIFY(!store.get_register(0)->isUndef());
    }

    void shift_drag_orders_the_corners()
    {
        // The drag runs from top-right to bottom-left, so the corners can only come out right if
        // the coordinates are sorted.
        const QPoint from = at(70, 10), to = at(20, 50);
        QTest::mousePress(m_panel, Qt::LeftButton, Qt::ShiftModifier, from);
        QTest::mouseEvent(QTest::MouseMove, m_panel, Qt::NoButton, Qt::ShiftModifier,
                          (from + to) / 2);
        QTest::mouseEvent(QTest::MouseMove, m_panel, Qt::NoButton, Qt::ShiftModifier, to);
        QTest::mouseRelease(m_panel, Qt::LeftButton, Qt::ShiftModifier, to);
        // A gets the smaller x and y of the two ends (20, 10), S the larger (70, 50).
        QCOMPARE(picker().getRegA(), QPoint(20, 10));
        QCOMPARE(picker().getRegS(), QPoint(70, 50));
        // A drag is not a click: nothing was picked.
        QVERIFY(picker().color_registers().get_register(0)->isUndef());
    }

    void register_edits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stored");
        // Only lowercase "0x" colours with non-negative comma-separated numbers are stored; spaces
        // around commas and trailing words are tolerated.
        QTest::newRow("blanks round commas") << "12 , 34 ,0xff00ff" << true;
        QTest::newRow("trailing words ignored") << "  1,2,0xABCDEF tail" << true;
        QTest::newRow("hash colour") << "12,34,#ff00ff" << false;
        QTest::newRow("upper X") << "12,34,0XFF00FF" << false;
        QTest::newRow("negative") << "-1,34,0xff" << false;
        // Five thousand copies of one CJK character check that long, non-ASCII text is simply
        // rejected.
        QTest::newRow("garbage") << QString(5000, QChar(0x4E2D)) << false;
    }
    void register_edits()
    {
        QFETCH(QString, text);
        QFETCH(bool, stored);
        QLineEdit *edit = section().register_row(3)->findChild<QLineEdit *>();
        QVERIFY(edit);
        // setText alone must update the store; no Enter key or focus change follows.
        edit->setText(text);
        const PosColorPtr p = picker().color_registers().get_register(3);
        QCOMPARE(!p->isUndef(), stored);
        // Only rows starting with "12" carry the values (12, 34, 0xFF00FF); the "1,2,0xABCDEF" row
        // is only checked for being stored.
        if (stored && text.startsWith(QLatin1String("12")))
            QCOMPARE(std::make_tuple(p->x, p->y, p->getRGB()), std::make_tuple(12, 34, 0xFF00FF));
    }

    void generation_without_points_warns()
    {
        // Corners are set but no colour is picked, so generation has corners and no points.
        picker().setRegA(1, 1);
        picker().setRegS(5, 5);
        QStringList texts;
        // Armed before makeScripts, because the warning box is modal and blocks until it is
        // closed.
        close_next_box(&texts);
        picker().makeScripts();
        QVERIFY2(texts.contains(QStringLiteral("没有颜色点，请先拾取颜色。")),
                 qPrintable(texts.join('|')));
        // After the warning the results table stays empty.
        QCOMPARE(section().results_table()->rowCount(), 0);
    }

    void generation_fills_results_and_clipboard()
    {
        QTest::mouseMove(m_panel, at(8, 9));
        QTest::mouseClick(m_panel, Qt::LeftButton, Qt::NoModifier, at(8, 9));
        section().generate_button()->click();
        const QStringList results = section().results();
        QVERIFY(results.size() > 1);
        // Generation puts its first result on the clipboard.
        QCOMPARE(QGuiApplication::clipboard()->text(), results.first());
        QVERIFY(results.first().contains(QStringLiteral("8")));
    }

    void keymap_reads_the_panels_unhandled_keys()
    {
        QTest::mouseMove(m_panel, at(33, 44));
        m_panel->setFocus();
        // keyClick sends to the given widget, but the check makes sure the panel really has focus,
        // as it would for a user.
        QCOMPARE(QApplication::focusWidget(), m_panel);
        QTest::keyClick(m_panel, Qt::Key_A);
        // A key on the panel sets the corner to the pixel under the pointer, here (33, 44).
        QCOMPARE(picker().getRegA(), QPoint(33, 44));
        // C is also the colour section's window-wide copy key; on the panel the corner wins.
        QTest::mouseMove(m_panel, at(50, 60));
        QTest::keyClick(m_panel, Qt::Key_C);
        QCOMPARE(picker().getRegC(), QPoint(50, 60));
        // Pressing C must not disturb A, and the corner panel shows A's value.
        QCOMPARE(section().asxc_panel()->get_value(QStringLiteral("A")), QPoint(33, 44));

        // The same key typed into a text field edits the text and sets no corner.
        const QPoint s_before = picker().getRegS();
        QLineEdit *edit = section().register_row(0)->findChild<QLineEdit *>();
        edit->setFocus();
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_S);
        // Typing S into the row's text field changes only the text; the S corner keeps its old
        // value.
        QCOMPARE(picker().getRegS(), s_before);
    }

    // A real double click: press, release, the second press as the double click, release.
    // The first release and the second are clicks, the double click picks once more and
    // generates, so three registers hold the pixel.
    void double_click_picks_three_times()
    {
        QWindow *window = m_window->windowHandle();
        // Events go to the top-level window at the panel's mapped position, so Qt delivers the
        // whole press, release, double-click, release sequence as it would for a real double
        // click.
        const QPoint p = m_panel->mapTo(m_window.get(), at(12, 13));
        QTest::mouseMove(window, p);
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, p);
        ColorRegisterManager &store = picker().color_registers();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(store.get_register(i)->x, 12);
            QCOMPARE(store.get_register(i)->getRGB(), colour_of(12, 13));
        }
        // Register 3 stays empty: exactly three picks happened.
        QVERIFY(store.get_register(3)->isUndef());
        QVERIFY(!section().results().isEmpty());
    }

    // A tab that opens is current at once and shows the marks the stores hold.
    void new_tabs_show_the_markers_and_rectangles()
    {
        // Writes straight into the store; refresh_registers then brings the rows and panel up to
        // date.
        picker().color_registers().pick_to_register(0, 5, 5, 0x123456);
        picker().refresh_registers();
        section().mark_button()->click();
        picker().setRegA(2, 3);
        picker().setRegS(20, 30);
        // One marker for the one filled register, with the A/S rectangle shown.
        QCOMPARE(m_panel->markers().size(), 1);
        QVERIFY(m_panel->as_rect_shown());

        QVERIFY(m_window->color_picker()->add_image_tab(test_image(40, 40), QStringLiteral("n")));
        ImagePanel *fresh = picker().get_current_image_panel();
        // The new tab is current at once, so the coordinator returns its panel rather than the old
        // one.
        QVERIFY(fresh != m_panel);
        QCOMPARE(fresh->markers().size(), 1);
        QCOMPARE(fresh->markers().first().x, 5);
        QVERIFY(fresh->as_rect_shown());
        // The X/C rectangle state carries over too, whatever it was on the first panel.
        QCOMPARE(fresh->xc_rect_shown(), m_panel->xc_rect_shown());
    }

    // With no image tab open, W and Ctrl+V on the picker page open the clipboard image in a
    // new tab; elsewhere, and from the editor side, the keys do nothing of the sort.
    void clipboard_keys_without_a_tab()
    {
        ColorPickerModule *module = m_window->color_picker();
        // Window-wide key handling only works while the window is active.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QGuiApplication::clipboard()->setImage(test_image(13, 7));
        // Sends the key to the widget that has focus, or to the window if none does, as a real key
        // press would.
        const auto press = [this](Qt::Key key, Qt::KeyboardModifiers mods = {}) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : m_window.get(), key, mods);
        };

        // Closes the only tab, leaving the picker page with no image.
        QVERIFY(module->close_current_image_tab());
        QCOMPARE(module->images_tab()->count(), 0);
        press(Qt::Key_W);
        QCOMPARE(module->images_tab()->count(), 1);
        // The pasted image opens as "Clipboard" with the clipboard's 13×7 size.
        QCOMPARE(module->images_tab()->tabText(0), QStringLiteral("Clipboard"));
        QCOMPARE(picker().get_current_image_panel()->get_image_size(), QSize(13, 7));

        QVERIFY(module->close_current_image_tab());
        // Ctrl+V opens the clipboard image just as W does.
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(module->images_tab()->count(), 1);
        QVERIFY(module->close_current_image_tab());

        // The log view is not the picker page; a click on the empty tab area moves the keys there.
        m_window->log_panel()->text_view()->setFocus();
        QCOMPARE(QApplication::focusWidget(), m_window->log_panel()->text_view());
        press(Qt::Key_W);
        QCOMPARE(module->images_tab()->count(), 0);
        // Clicking the empty tab area gives it focus, so W works again.
        QTest::mouseClick(module->images_tab(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), module->images_tab());
        press(Qt::Key_W);
        QCOMPARE(module->images_tab()->count(), 1);
        QVERIFY(module->close_current_image_tab());

        // Another page shown: nothing opens.
        module->images_tab()->setFocus();
        // Switches the main stack away from the picker page; focus stays on the tab widget, yet W
        // must do nothing.
        m_window->module_stack()->setCurrentIndex(1);
        press(Qt::Key_W);
        QCOMPARE(module->images_tab()->count(), 0);
    }

    void mark_button_switches_the_markers()
    {
        picker().color_registers().pick_to_register(0, 5, 5, 0x123456);
        picker().refresh_registers();
        // Picking a register does not show markers by itself.
        QVERIFY(m_panel->markers().isEmpty());
        section().mark_button()->click();
        QVERIFY(picker().color_registers().mark_master());
        QVERIFY(section().mark_button()->isChecked());
        // The marker count follows the store's visible list.
        QCOMPARE(m_panel->markers().size(), picker().color_registers().get_visible_list().size());
        section().mark_button()->click();
        QVERIFY(m_panel->markers().isEmpty());
    }

    void corner_edits_reach_the_store_and_the_panel()
    {
        // Spin box edits go to the coordinator's corners with no extra step.
        section().asxc_panel()->x_spin(QStringLiteral("X"))->setValue(15);
        QCOMPARE(picker().getRegX().x(), 15);
        section().asxc_panel()->x_spin(QStringLiteral("C"))->setValue(60);
        section().asxc_panel()->y_spin(QStringLiteral("C"))->setValue(70);
        QCOMPARE(picker().getRegC(), QPoint(60, 70));
    }

    void corner_button_copies_its_point()
    {
        picker().setRegX(7, 8);
        emit section().asxc_button_clicked(QStringLiteral("X"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("7, 8"));
        // "Q" names no corner; the clipboard gets "0, 0".
        emit section().asxc_button_clicked(QStringLiteral("Q"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0, 0"));
    }

    void clear_all_empties_rows_and_results()
    {
        QTest::mouseMove(m_panel, at(8, 9));
        QTest::mouseClick(m_panel, Qt::LeftButton, Qt::NoModifier, at(8, 9));
        section().generate_button()->click();
        QVERIFY(!section().results().isEmpty());
        // Clearing empties the store, the results and the row texts in one step.
        emit section().clear_all_clicked();
        QVERIFY(picker().color_registers().get_valid_list().isEmpty());
        QVERIFY(section().results().isEmpty());
        QVERIFY(row_text(0).isEmpty());
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot as a test.
QTEST_MAIN(TestPickerCoordination)
#include "test_picker_coordination.moc"
