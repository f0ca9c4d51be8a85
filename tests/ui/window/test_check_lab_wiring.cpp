// The check lab in the main window: the image toolbar's button with the generated rule, the
// editor's "在截图上测试", a row's image shown in a picker tab with its marks, and the
// "边缘点" flags on the colour section's rows.
#include "common/test_support.h"
#include "core/image_ops/image_encoding.h"
#include "ui/main_window.h"
#include "ui/modules/check_lab/check_lab_window.h"
#include "ui/modules/check_lab/check_marks_overlay.h"
#include "ui/modules/check_lab/check_results_model.h"
#include "ui/modules/color_picker/color_picker_module.h"
#include "ui/modules/color_picker/color_register_row.h"
#include "ui/modules/color_picker/color_section.h"
#include "ui/modules/color_picker/image_panel.h"
#include "ui/modules/color_picker/image_toolbar.h"
#include "ui/modules/widgets/closable_tab_widget.h"
#include "ui/window/check_lab_coordinator.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// White on the left, blue from column 30 on.
QImage two_halves()
{
    QImage image(60, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            image.setPixel(x, y, x < 30 ? 0xFFFFFFFF : 0xFF1030C0);
    return image;
}

} // namespace

class TestCheckLabWiring : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;
    QString m_image_path;

    ColorSection &section() { return *m_window->color_picker()->color_section(); }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        m_image_path = test_support::temp_root() + QStringLiteral("/halves.png");
        QVERIFY(test_support::write_file(m_image_path, image_ops::image_to_png_bytes(two_halves())));
        m_window = std::make_unique<MainWindow>();
        m_window->resize(1400, 900);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(m_window->open_image(m_image_path));
    }

    void cleanupTestCase() { m_window.reset(); }

    void fragile_rows_are_flagged_and_offer_a_steadier_point()
    {
        // On the border column a one-pixel shift meets blue: fragile.
        section().set_register_color(0, 29, 20, 0xFFFFFF);
        ColorRegisterRow *row = section().register_row(0);
        QTRY_VERIFY(row->is_fragile());
        QVERIFY(row->fragile_button()->toolTip().contains(QStringLiteral("附近更稳的点")));
        // Inside the white half: steady.
        section().set_register_color(1, 10, 20, 0xFFFFFF);
        QVERIFY(!section().register_row(1)->is_fragile());

        // The flag's menu moves the register to the steadier point.
        QTimer::singleShot(100, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (menu && !menu->actions().isEmpty())
                menu->actions().first()->trigger();
            if (menu)
                menu->close();
        });
        row->fragile_button()->click();
        QTRY_VERIFY(row->x() < 29);
        QCOMPARE(row->rgb(), 0xFFFFFF);
        QVERIFY(!row->is_fragile());

        // Clearing the row clears the flag; a fragile point flags again.
        section().set_register_color(0, 30, 20, 0x1030C0);
        QTRY_VERIFY(row->is_fragile());
        section().clear_register(0);
        QVERIFY(!row->is_fragile());
    }

    void the_toolbar_opens_the_lab_with_the_generated_rule()
    {
        section().set_register_color(0, 10, 10, 0xFFFFFF);
        section().generate_button()->click();
        QVERIFY(!section().results().isEmpty());
        QToolButton *button = m_window->color_picker()->toolbar()->buttons().last();
        QCOMPARE(button->toolTip(), QStringLiteral("找色测试"));
        button->click();
        CheckLabWindow *lab = m_window->check_lab()->lab();
        QVERIFY(lab && lab->isVisible());
        QVERIFY2(lab->check_code().contains(QStringLiteral("screen.is_colors")), qPrintable(lab->check_code()));

        // It runs on the current tab, and a row's image shows with the check's marks.
        QSignalSpy finished(lab, &CheckLabWindow::run_finished);
        lab->run();
        QVERIFY(finished.wait(20000));
        QCOMPARE(lab->model()->rowCount(), 1);
        QVERIFY(CheckResultsModel::verdict_text(lab->model()->row(0)).contains(QStringLiteral("匹配")));
        lab->table()->selectRow(0);
        ImagePanel *panel = m_window->color_picker()->get_current_image_panel();
        CheckMarksOverlay *overlay = CheckMarksOverlay::find_on(panel);
        QVERIFY(overlay);
        QVERIFY(!overlay->marks().points.isEmpty());
        QCOMPARE(panel->file_path(), m_image_path);
        QCOMPARE(m_window->color_picker()->images_tab()->count(), 1); // the open tab was reused
        lab->close();
    }

    void the_editor_sends_its_selection()
    {
        QVERIFY(m_window->offers_check_lab());
        m_window->test_check_on_screenshots(QStringLiteral("screen.get_color(0, 0) == 0xFFFFFF"));
        CheckLabWindow *lab = m_window->check_lab()->lab();
        QVERIFY(lab->isVisible());
        QCOMPARE(lab->check_code(), QStringLiteral("screen.get_color(0, 0) == 0xFFFFFF"));
        lab->close();
    }
};

QTEST_MAIN(TestCheckLabWiring)
#include "test_check_lab_wiring.moc"
