// The check lab as its user drives it: a check and a folder of screenshots, the rows, labels kept
// in the folder, the summary, and the marks a row's image gets.
#include "common/test_support.h"
#include "core/image_ops/image_encoding.h"
#include "core/screen_match/labels_file.h"
#include "ui/modules/check_lab/check_lab_window.h"
#include "ui/modules/check_lab/check_marks_overlay.h"
#include "ui/modules/check_lab/check_results_model.h"
#include "ui/modules/check_lab/label_writer.h"
#include "ui/modules/check_lab/lab_run.h"
#include "ui/modules/color_picker/image_panel.h"

#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

using screen_match::LabelsFile;
using Label = LabelsFile::Label;

namespace {

// A dark screen with a red dot at (x, y), or none for x < 0, and a white square at (20..29, 20..29).
QImage screen(int x, int y, int red = 0xFF0000)
{
    // Every test image is 60 x 40 with the same white square, so images differ only by the dot.
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(QColor(0x10, 0x10, 0x10));
    for (int j = 20; j < 30; ++j)
        for (int i = 20; i < 30; ++i)
            image.setPixel(i, j, 0xFFFFFFFF);
    // The colour is packed with full alpha; the default gives pure red, while 0xF80808 is a red
    // near it.
    if (x >= 0)
        image.setPixel(x, y, 0xFF000000u | quint32(red));
    return image;
}

// Rebuilds the folder from scratch: an exact red dot, a near-red dot, a dotless image in a
// subfolder, and a file that is not an image. Rows are named by their path relative to the folder,
// such as "sub/c.png".
QString make_folder(const QString &name)
{
    const QString dir = test_support::temp_root() + QLatin1Char('/') + name;
    QDir(dir).removeRecursively();
    test_support::write_file(dir + QStringLiteral("/a.png"), image_ops::image_to_png_bytes(screen(5, 5)));
    test_support::write_file(dir + QStringLiteral("/b.png"),
                             image_ops::image_to_png_bytes(screen(5, 5, 0xF80808)));
    test_support::write_file(dir + QStringLiteral("/sub/c.png"), image_ops::image_to_png_bytes(screen(-1, 0)));
    test_support::write_file(dir + QStringLiteral("/sub/broken.png"), "no image here");
    return dir;
}

// Linear search by row name; gives -1 when no row has that name.
int row_of(const CheckResultsModel *model, const QString &name)
{
    for (int i = 0; i < model->rowCount(); ++i)
        if (model->row(i).name == name)
            return i;
    return -1;
}

} // namespace

class TestCheckLabWindow : public QObject
{
    Q_OBJECT

    QList<std::pair<QString, CheckMarks>> m_shown;

    // The host's tabs callback gives the first tab for current-only runs and all of them
    // otherwise. With no tabs, mid(0, 1) is empty as well. Every image the window asks to show is
    // recorded in m_shown.
    std::unique_ptr<CheckLabWindow> make_window(QList<LabImage> tabs = {})
    {
        CheckLabWindow::Host host;
        host.tabs = [tabs](bool current_only) { return current_only ? tabs.mid(0, 1) : tabs; };
        host.generated_code = [] {
            return QStringList{QStringLiteral("if (screen.is_colors({\n\t{   5,    5, 0xFF0000 },\n}, 90)) then")};
        };
        host.show_image = [this](const LabRow &row, const CheckMarks &marks) {
            m_shown.append({row.name, marks});
        };
        return std::make_unique<CheckLabWindow>(std::move(host));
    }

    // The spy is made before run() so it cannot miss the finish signal. is_running right after
    // run() shows that a run was started rather than refused.
    static void run_and_wait(CheckLabWindow &lab)
    {
        QSignalSpy finished(&lab, &CheckLabWindow::run_finished);
        lab.run();
        QVERIFY(lab.is_running());
        QVERIFY(finished.wait(30000));
    }

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void a_folder_run_with_labels_and_a_summary()
    {
        const QString dir = make_folder(QStringLiteral("run"));
        // Labels are kept per check name. The "other" check's entry is there to prove that writing
        // one check's labels leaves another's alone.
        QVERIFY(test_support::write_file(
            LabelsFile::path_in(dir),
            R"({"version": 1, "labels": {"红点": {"a.png": "match", "b.png": "nomatch"}, "other": {"a.png": "nomatch"}}})"));
        auto lab = make_window();
        lab->reload_generated_code();
        // The second argument names the check, which chooses which labels in the file apply.
        lab->set_check(QStringLiteral("x, y = screen.find_color({{5, 5, 0xFF0000}}, 90)"),
                       QStringLiteral("红点"));
        lab->set_source(CheckLabWindow::FOLDER, dir);
        run_and_wait(*lab);

        const CheckResultsModel *model = lab->model();
        // Four rows: the unreadable file is still listed, as an error.
        QCOMPARE(model->rowCount(), 4);
        const int a = row_of(model, QStringLiteral("a.png")), b = row_of(model, QStringLiteral("b.png"));
        const int c = row_of(model, QStringLiteral("sub/c.png"));
        const int broken = row_of(model, QStringLiteral("sub/broken.png"));
        QVERIFY(a >= 0 && b >= 0 && c >= 0 && broken >= 0);
        // b's red is close enough for 90: it matches although labelled "不应匹配".
        QCOMPARE(CheckResultsModel::verdict_text(model->row(a)), QStringLiteral("✓ 匹配"));
        QCOMPARE(CheckResultsModel::verdict_text(model->row(b)), QStringLiteral("✗ 匹配"));
        QCOMPARE(CheckResultsModel::verdict_text(model->row(c)), QStringLiteral("不匹配"));
        QVERIFY(CheckResultsModel::verdict_text(model->row(broken)).startsWith(QStringLiteral("出错: ")));
        QCOMPARE(model->data(model->index(a, CheckResultsModel::POSITION)).toString(),
                 QStringLiteral("(5, 5)"));
        QCOMPARE(model->data(model->index(a, CheckResultsModel::LABEL)).toString(), QStringLiteral("应匹配"));

        const QString summary = lab->summary_text();
        QVERIFY2(summary.contains(QStringLiteral("4/4 张: 匹配 2，不匹配 1，出错 1")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("误匹配 1，漏匹配 0")), qPrintable(summary));
        // b's red (0xF80808) meets the colour at a similarity below 100; above it only a matches.
        QVERIFY2(summary.contains(QRegularExpression(QStringLiteral("相似度 \\d+–100 能把所有已标注图像都分对"))),
                 qPrintable(summary));

        // Labelling c "应匹配" writes the folder's file and keeps the other check's labels.
        lab->table()->selectRow(c);
        // The label is written in the background; after waiting for the writer, processEvents lets
        // its queued notifications reach the window before the summary is read.
        lab->label_selected(Label::MATCH);
        QVERIFY(lab->label_writer()->wait_for_done(5000));
        QCoreApplication::processEvents();
        const LabelsFile file = LabelsFile::read(dir);
        QCOMPARE(file.label(QStringLiteral("红点"), QStringLiteral("sub/c.png")), Label::MATCH);
        QCOMPARE(file.label(QStringLiteral("other"), QStringLiteral("a.png")), Label::NO_MATCH);
        // c has no red dot at all, so no similarity can make it match. It now counts as a missed
        // match, and the summary says no value sorts every labelled image.
        QVERIFY(lab->summary_text().contains(QStringLiteral("漏匹配 1")));
        QVERIFY(lab->summary_text().contains(QStringLiteral("没有哪个相似度")));

        // A row shows its image with the check's point where it was read.
        lab->table()->selectRow(a);
        // Selecting a row calls the host's show_image, which the test records.
        QVERIFY(!m_shown.isEmpty());
        QCOMPARE(m_shown.last().first, QStringLiteral("a.png"));
        QCOMPARE(m_shown.last().second.points.size(), 1);
        QCOMPARE(m_shown.last().second.points.first().at, QPoint(5, 5));
    }

    void a_broken_labels_file_is_used_for_nothing_and_kept()
    {
        const QString dir = make_folder(QStringLiteral("broken-labels"));
        // "yes" is not one of the label values the file uses ("match"/"nomatch"), so the whole
        // file is treated as broken.
        const QByteArray broken = R"({"version": 1, "labels": {"红点": {"a.png": "yes"}}})";
        QVERIFY(test_support::write_file(LabelsFile::path_in(dir), broken));
        auto lab = make_window();
        lab->set_check(QStringLiteral("screen.is_colors({{5, 5, 0xFF0000}})"), QStringLiteral("红点"));
        lab->set_source(CheckLabWindow::FOLDER, dir);
        run_and_wait(*lab);
        QVERIFY2(lab->notes_text().contains(QStringLiteral("有误")), qPrintable(lab->notes_text()));
        // No label from the broken file is applied.
        QCOMPARE(lab->model()->row(0).label, Label::NONE);
        QCOMPARE(test_support::read_file(LabelsFile::path_in(dir)), broken);

        // Only a label the user sets replaces it, and the old file is kept aside first.
        lab->table()->selectRow(0);
        lab->label_selected(Label::NO_MATCH);
        QVERIFY(lab->label_writer()->wait_for_done(5000));
        QCoreApplication::processEvents();
        QVERIFY(!LabelsFile::read(dir).is_broken());
        QVERIFY2(lab->notes_text().contains(QStringLiteral("已另存为")), qPrintable(lab->notes_text()));
        // Exactly one copy is set aside under the broken-* name, holding the original bytes.
        const QStringList aside = QDir(dir).entryList({QStringLiteral("qrv-labels.json.broken-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(test_support::read_file(dir + QLatin1Char('/') + aside.first()), broken);
    }

    void checks_that_run_away_are_cancelled()
    {
        // Six images and a check that loops forever, so each row can only end by being cancelled.
        const QString dir = test_support::temp_root() + QStringLiteral("/many");
        QDir(dir).removeRecursively();
        for (int i = 0; i < 6; ++i)
            test_support::write_file(dir + QStringLiteral("/%1.png").arg(i),
                                     image_ops::image_to_png_bytes(screen(1, 1)));
        auto lab = make_window();
        lab->set_check(QStringLiteral("while true do screen.find_color({{0, 0, 1}}) end"));
        lab->set_source(CheckLabWindow::FOLDER, dir);
        QSignalSpy finished(lab.get(), &CheckLabWindow::run_finished);
        lab->run();
        // Waits until all six rows are listed, so the cancel reaches a run that is under way.
        QTRY_VERIFY(lab->model()->rowCount() == 6);
        lab->cancel();
        QVERIFY(finished.wait(10000));
        QVERIFY(!lab->is_running());
        int cancelled = 0;
        for (const LabRow &row : lab->model()->rows())
            cancelled += CheckResultsModel::verdict_text(row).contains(QStringLiteral("已取消"));
        QVERIFY(cancelled >= 5);
        QVERIFY(lab->notes_text().contains(QStringLiteral("已取消")));
    }

    void bad_checks_and_empty_sets_are_told_not_run()
    {
        auto lab = make_window();
        // An unbalanced brace fails before anything runs, so the run is refused at once.
        lab->set_check(QStringLiteral("screen.is_colors({{"));
        lab->set_source(CheckLabWindow::CURRENT_TAB);
        lab->run();
        QVERIFY(!lab->is_running());
        QVERIFY(lab->notes_text().contains(QStringLiteral("检查代码有误")));
        // A valid check still has nothing to run on: this window was made without tabs.
        lab->set_check(QStringLiteral("true"));
        lab->run();
        QVERIFY(!lab->is_running());
        QVERIFY(lab->notes_text().contains(QStringLiteral("没有打开的截图")));
        // An empty folder path is refused before any scan.
        lab->set_source(CheckLabWindow::FOLDER, QString());
        lab->run();
        QVERIFY(lab->notes_text().contains(QStringLiteral("请先选择截图文件夹")));
    }

    void open_tabs_and_their_labels()
    {
        const QString dir = test_support::temp_root() + QStringLiteral("/tabs");
        QVERIFY(test_support::write_file(dir + QStringLiteral("/saved.png"),
                                         image_ops::image_to_png_bytes(screen(5, 5))));
        // The second tab has no file path, as an unsaved screenshot.
        QList<LabImage> tabs = {{QStringLiteral("saved.png"), dir + QStringLiteral("/saved.png"), screen(5, 5), nullptr},
                                {QStringLiteral("IMG_1.png"), QString(), screen(-1, 0), nullptr}};
        auto lab = make_window(tabs);
        lab->reload_generated_code();
        // The generated is_colors code, as the chooser loads it.
        lab->set_check(QStringLiteral("if (screen.is_colors({\n\t{   5,    5, 0xFF0000 },\n}, 90)) then"),
                       QStringLiteral("gen"));
        lab->set_source(CheckLabWindow::ALL_TABS);
        run_and_wait(*lab);
        QCOMPARE(lab->model()->rowCount(), 2);
        QCOMPARE(CheckResultsModel::verdict_text(lab->model()->row(0)), QStringLiteral("匹配"));
        QCOMPARE(CheckResultsModel::verdict_text(lab->model()->row(1)), QStringLiteral("不匹配"));
        // Warns that labels for the tab without a file last only for this run.
        QVERIFY(lab->notes_text().contains(QStringLiteral("只在本次有效")));
        // Both rows are selected, so one call labels both.
        lab->table()->selectionModel()->select(
            lab->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        lab->table()->selectionModel()->select(
            lab->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        lab->label_selected(Label::MATCH);
        QVERIFY(lab->label_writer()->wait_for_done(5000));
        // The tab with a file keeps its label beside the file; the other one only in the lab.
        QCOMPARE(LabelsFile::read(dir).label(QStringLiteral("gen"), QStringLiteral("saved.png")), Label::MATCH);
        QCOMPARE(lab->model()->row(1).label, Label::MATCH);
        // IMG_1 has no dot but is now labelled as a match, so it counts as a missed match.
        QVERIFY(lab->summary_text().contains(QStringLiteral("漏匹配 1")));

        // Only the current tab.
        lab->set_source(CheckLabWindow::CURRENT_TAB);
        run_and_wait(*lab);
        QCOMPARE(lab->model()->rowCount(), 1);
    }

    void marks_are_drawn_where_the_points_are()
    {
        // At scale 4 and centred on (5, 5), the two marked points land well inside the panel.
        ImagePanel panel;
        panel.resize(300, 200);
        panel.set_image(screen(5, 5));
        panel.set_scale(4.0);
        panel.center_on(5, 5);
        CheckMarks marks;
        // The flag picks the ring colour: green for true, red for false, as checked below.
        marks.points.append({QPoint(5, 5), true});
        marks.points.append({QPoint(8, 5), false});
        CheckMarksOverlay *overlay = CheckMarksOverlay::show_on(&panel, marks);
        QVERIFY(overlay);
        QCOMPARE(CheckMarksOverlay::show_on(&panel, marks), overlay); // one layer per panel
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QImage shot = panel.grab().toImage();
        // Scans the row through the centre, 12 pixels to each side, for a pixel within 40 of the
        // wanted colour on every channel.
        const auto ring_colour_near = [&shot](const QPointF &centre, QColor wanted) {
            for (int dx = -12; dx <= 12; ++dx) {
                const QColor c = shot.pixelColor(int(centre.x()) + dx, int(centre.y()));
                if (std::abs(c.red() - wanted.red()) < 40 && std::abs(c.green() - wanted.green()) < 40 &&
                    std::abs(c.blue() - wanted.blue()) < 40)
                    return true;
            }
            return false;
        };
        // map_from_image turns image pixels into panel coordinates, so the rings must sit where
        // the points are shown.
        QVERIFY(ring_colour_near(panel.map_from_image(5, 5), QColor(0, 230, 118)));
        QVERIFY(ring_colour_near(panel.map_from_image(8, 5), QColor(255, 23, 68)));
        // The layer takes no input: clicks reach the panel.
        QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The overlay follows the panel's size, covering its whole rect after a resize.
        panel.resize(320, 240);
        QCOMPARE(overlay->geometry(), panel.rect());
    }
};

QTEST_MAIN(TestCheckLabWindow)
#include "test_check_lab_window.moc"
