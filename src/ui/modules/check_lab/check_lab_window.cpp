/*
 * Drives a non-modal dialog that runs one check script against a set of screenshots and shows a
 * verdict for each image. run validates the code, collects images from tabs supplied by the Host
 * callbacks or from a folder, and hands them to a LabRun. The LabRun's listed, image_done and
 * finished signals fill the CheckResultsModel, the progress bar and the summary labels.
 * test_on_device sends the same body to the device through DeviceCheckRun, then replays the
 * returned screenshot through a second LabRun so the device row also carries a desk result. Labels
 * chosen for selected rows are written through LabelWriter under the name of the last started run.
 */
#include "ui/modules/check_lab/check_lab_window.h"

#include "core/screen_match/check_snippet.h"
#include "core/screen_match/screenshot_files.h"
#include "network/device_check_run.h"
#include "network/device_client.h"
#include "ui/modules/check_lab/check_results_model.h"
#include "ui/modules/check_lab/lab_run.h"
#include "ui/modules/check_lab/lab_summary.h"
#include "ui/modules/check_lab/label_writer.h"
#include "ui/modules/check_lab/row_details.h"
#include "ui/skin/skin_manager.h"
#include "ui/skin/styles.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using screen_match::LabelsFile;

namespace {

// Used both as the name field's initial text and by run_name when the field is blank or holds only
// whitespace.
const QString DEFAULT_NAME = QStringLiteral("检查");
// Minimum spacing between summary recounts while image results are still arriving; see
// on_image_done.
constexpr int SUMMARY_INTERVAL_MS = 200;

// A row of the lab shows the first (only) check of an image's result.
void take_result(LabRow &row, const screen_match::ImageResult &result)
{
    // The row is marked done even when the result has no runs or analyses, e.g. when the image
    // failed to load. In that case the row's earlier run and analysis are left as they were.
    row.done = true;
    row.load_error = result.load_error;
    row.size = result.size;
    if (!result.runs.isEmpty())
        row.run = result.runs.first();
    if (!result.analyses.isEmpty())
        row.analysis = result.analyses.first();
}

QLabel *wrapping_label(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

CheckLabWindow::CheckLabWindow(Host host, QWidget *parent)
    : ThemedDialog(parent), m_host(std::move(host))
{
    setWindowTitle(QStringLiteral("找色测试"));
    setObjectName(QStringLiteral("CheckLabWindow"));
    setModal(false);
    // All helpers are children of the dialog, so Qt deletes them with it. m_device_desk is a
    // second LabRun that only replays device screenshots, so is_running() and the main run's
    // signal handlers are untouched by device tests.
    m_model = new CheckResultsModel(this);
    m_lab_run = new LabRun(this);
    m_device_desk = new LabRun(this);
    m_device = new DeviceCheckRun(get_device_client(), this);
    m_labels = new LabelWriter(this);
    m_summary_timer = new QTimer(this);
    // Single-shot: the timer is started by the first finished image and not restarted while
    // pending, so a burst of results is tallied at most once per interval.
    m_summary_timer->setSingleShot(true);
    m_summary_timer->setInterval(SUMMARY_INTERVAL_MS);
    connect(m_summary_timer, &QTimer::timeout, this, &CheckLabWindow::update_summary);
    build();
    resize(980, 720);

    connect(m_lab_run, &LabRun::listed, this, &CheckLabWindow::on_listed);
    connect(m_lab_run, &LabRun::image_done, this, &CheckLabWindow::on_image_done);
    // The finish handler stops any pending tally and recounts at once, so the summary covers every
    // row before run_finished is emitted.
    connect(m_lab_run, &LabRun::finished, this, [this](bool cancelled) {
        if (cancelled)
            add_note(QStringLiteral("已取消"));
        update_buttons();
        m_summary_timer->stop();
        update_summary();
        Q_EMIT run_finished();
    });
    connect(m_device, &DeviceCheckRun::finished, this, [this](const DeviceCheckRun::Outcome &o) {
        LabRow row;
        row.name = QStringLiteral("设备截图 ") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        row.device = o;
        row.image = screen_match::decode_image(o.screenshot).image;
        // The row is appended at the end, so its index is the current row count; e.g. with 12 rows
        // the device row gets index 12.
        m_device_row = int(m_model->rows().size());
        const bool have_image = !row.image.isNull();
        // An empty or undecodable screenshot still yields a row, already done and carrying a load
        // error. The desk replay is then skipped by finishing straight away.
        if (!have_image) {
            row.done = true;
            row.load_error = o.screenshot.isEmpty() ? QStringLiteral("没有截图")
                                                    : QStringLiteral("截图无法解码");
        }
        m_model->append_row(row);
        if (have_image) {
            LabSource source;
            source.tabs.append(LabImage{row.name, QString(), row.image, nullptr});
            // The desk replays the device screenshot using the body of the latest device test and
            // the current name, so one row holds both the device outcome and a desk verdict.
            m_device_desk->start(source, run_name(), m_run_body);
        } else {
            on_device_finished();
        }
    });
    connect(m_device_desk, &LabRun::image_done, this,
            [this](int, const screen_match::ImageResult &result) {
                // The image index is ignored: the replay has one image, and its result always goes
                // to the remembered device row.
                m_model->update_row(m_device_row,
                                    [&result](LabRow &row) { take_result(row, result); });
            });
    connect(m_device_desk, &LabRun::finished, this, [this] { on_device_finished(); });
    connect(m_labels, &LabelWriter::written, this,
            [this](const QString &, bool ok, const QString &error, const QString &backup) {
                on_label_written(ok, error, backup);
            });
    // The theme code runs once here so styles, fonts and model colours are set from the start. The
    // buttons and summary then begin from the idle, empty state.
    on_theme_changed();
    update_buttons();
    update_summary();
}

CheckLabWindow::~CheckLabWindow() = default;

void CheckLabWindow::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(build_check_box());
    layout->addWidget(build_source_box());
    layout->addWidget(build_actions());
    // Only the results area gets stretch 1, so extra height goes to the table and the detail pane.
    layout->addWidget(build_results(), 1);
}

QWidget *CheckLabWindow::build_check_box()
{
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("检查名称:"), box));
    m_name = new QLineEdit(DEFAULT_NAME, box);
    m_name->setToolTip(QStringLiteral("标注按检查名称保存在文件夹的 qrv-labels.json 里"));
    top->addWidget(m_name, 1);
    top->addWidget(new QLabel(QStringLiteral("生成的代码:"), box));
    m_generated = new QComboBox(box);
    m_generated->setMinimumWidth(260);
    m_generated->setToolTip(QStringLiteral("取色器生成的代码，选中即载入"));
    top->addWidget(m_generated, 1);
    layout->addLayout(top);
    // activated fires only on a user choice. Items with empty data, such as the placeholder from
    // reload_generated_code, leave the code editor untouched.
    connect(m_generated, &QComboBox::activated, this, [this](int index) {
        const QString code = m_generated->itemData(index).toString();
        if (!code.isEmpty())
            m_code->setPlainText(code);
    });

    m_code = new QPlainTextEdit(box);
    m_code->setPlaceholderText(
        QStringLiteral("检查代码，例如 screen.is_colors({{100, 200, 0xFF0000}}, 90)"));
    m_code->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_code->setFixedHeight(110);
    layout->addWidget(m_code);
    return box;
}

QWidget *CheckLabWindow::build_source_box()
{
    auto *box = new QWidget(this);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("截图:"), box));
    m_source = new QComboBox(box);
    m_source->addItems({QStringLiteral("当前标签页"), QStringLiteral("所有打开的标签页"),
                        QStringLiteral("文件夹（含子文件夹）")});
    layout->addWidget(m_source);
    m_folder = new QLineEdit(box);
    m_folder->setPlaceholderText(QStringLiteral("截图文件夹"));
    layout->addWidget(m_folder, 1);
    m_browse = new QPushButton(QStringLiteral("浏览…"), box);
    layout->addWidget(m_browse);
    connect(m_browse, &QPushButton::clicked, this, &CheckLabWindow::choose_folder);
    // Switching the source re-runs update_buttons, which enables the folder field only for the
    // folder source.
    connect(m_source, &QComboBox::currentIndexChanged, this, [this] { update_buttons(); });
    return box;
}

QWidget *CheckLabWindow::build_actions()
{
    auto *box = new QWidget(this);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    m_run = new QPushButton(QStringLiteral("运行"), box);
    m_run->setObjectName(QStringLiteral("primaryButton"));
    m_cancel = new QPushButton(QStringLiteral("取消"), box);
    m_device_button = new QPushButton(QStringLiteral("在设备上测试"), box);
    m_device_button->setToolTip(
        QStringLiteral("在已连接的设备上运行该检查，并与同一画面在桌面上的结果对照"));
    m_progress = new QProgressBar(box);
    // A range of 0..1 at value 0 keeps the bar empty but determinate until on_listed knows the
    // image count. After that, the %v/%m format reads like 3/10.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setFormat(QStringLiteral("%v/%m"));
    // Nothing to count before the first run.
    m_progress->setTextVisible(false);
    layout->addWidget(m_run);
    layout->addWidget(m_cancel);
    layout->addWidget(m_device_button);
    layout->addWidget(m_progress, 1);
    connect(m_run, &QPushButton::clicked, this, &CheckLabWindow::run);
    connect(m_cancel, &QPushButton::clicked, this, &CheckLabWindow::cancel);
    connect(m_device_button, &QPushButton::clicked, this, &CheckLabWindow::test_on_device);
    return box;
}

QWidget *CheckLabWindow::build_results()
{
    auto *split = new QSplitter(Qt::Vertical, this);
    auto *top = new QWidget(split);
    auto *layout = new QVBoxLayout(top);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new QTableView(top);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(false);
    m_table->setColumnWidth(CheckResultsModel::IMAGE, 220);
    m_table->setColumnWidth(CheckResultsModel::VERDICT, 150);
    m_table->setColumnWidth(CheckResultsModel::DETAIL, 220);
    layout->addWidget(m_table, 1);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { show_row(current.row()); });

    auto *labels = new QHBoxLayout;
    labels->addWidget(new QLabel(QStringLiteral("选中的图像标为:"), top));
    const QList<std::pair<QString, LabelsFile::Label>> choices = {
        {QStringLiteral("应匹配"), LabelsFile::Label::MATCH},
        {QStringLiteral("不应匹配"), LabelsFile::Label::NO_MATCH},
        {QStringLiteral("清除标注"), LabelsFile::Label::NONE}};
    // Each button captures its own label; NONE removes the stored label.
    for (const auto &[text, label] : choices) {
        auto *button = new QPushButton(text, top);
        connect(button, &QPushButton::clicked, this, [this, label] { label_selected(label); });
        labels->addWidget(button);
        m_label_buttons.append(button);
    }
    labels->addStretch(1);
    layout->addLayout(labels);
    m_summary = wrapping_label(top);
    m_range = wrapping_label(top);
    m_fragile = wrapping_label(top);
    m_notes = wrapping_label(top);
    m_notes->setObjectName(QStringLiteral("CheckLabNotes"));
    for (QLabel *label : {m_summary, m_range, m_fragile, m_notes})
        layout->addWidget(label);

    m_detail = new QPlainTextEdit(split);
    m_detail->setReadOnly(true);
    m_detail->setPlaceholderText(QStringLiteral("选中一行查看详情"));
    split->addWidget(top);
    split->addWidget(m_detail);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    return split;
}

void CheckLabWindow::on_theme_changed()
{
    // QString::arg with several strings fills %1 to %9 in order, e.g. fg_primary becomes %1 and
    // btn_primary_fg becomes %9. Adding a colour means adding both a placeholder and an argument
    // in the matching position.
    setStyleSheet(base_style_sheet() + get_button_style() + get_input_style() +
                  get_scrollbar_style() +
                  QStringLiteral(
                      "QLabel { color: %1; background: transparent; }"
                      "QLabel#CheckLabNotes { color: %5; }"
                      "QPlainTextEdit, QTableView { background-color: %2; color: %1;"
                      " border: 1px solid %3; }"
                      "QTableView { gridline-color: %3; selection-background-color: %6;"
                      " selection-color: %7; }"
                      "QHeaderView::section { background-color: %4; color: %1; border: none;"
                      " border-right: 1px solid %3; padding: 3px 6px; }"
                      "QProgressBar { background-color: %2; color: %1; border: 1px solid %3;"
                      " border-radius: 3px; text-align: center; }"
                      "QProgressBar::chunk { background-color: %8; }"
                      "QPushButton#primaryButton { background-color: %8; color: %9;"
                      " border: none; }")
                      .arg(get_color(QStringLiteral("fg_primary")),
                           get_color(QStringLiteral("bg_primary")),
                           get_color(QStringLiteral("border")),
                           get_color(QStringLiteral("bg_secondary")),
                           get_color(QStringLiteral("status_error")),
                           get_color(QStringLiteral("bg_selected")),
                           get_color(QStringLiteral("fg_selected")),
                           get_color(QStringLiteral("btn_primary_bg")),
                           get_color(QStringLiteral("btn_primary_fg"))));
    const QFont code = get_font(QStringLiteral("code"));
    m_code->setFont(code);
    m_detail->setFont(code);
    // The same error and primary colours are passed to the model, so its text colours follow the
    // theme.
    m_model->set_colors(QColor(get_color(QStringLiteral("status_error"))),
                        QColor(get_color(QStringLiteral("fg_primary"))));
}

void CheckLabWindow::closeEvent(QCloseEvent *event)
{
    // A run left behind would go on filling a table nobody sees.
    cancel();
    ThemedDialog::closeEvent(event);
}

void CheckLabWindow::set_check(const QString &code, const QString &name)
{
    m_code->setPlainText(code);
    if (!name.isEmpty())
        m_name->setText(name);
}

QString CheckLabWindow::check_code() const
{
    return m_code->toPlainText();
}

void CheckLabWindow::set_source(SourceKind kind, const QString &folder)
{
    // The enum value is used directly as the combo index, so CURRENT_TAB, ALL_TABS and FOLDER must
    // stay in the same order as the items added in build_source_box.
    m_source->setCurrentIndex(kind);
    if (!folder.isEmpty())
        m_folder->setText(folder);
    update_buttons();
}

void CheckLabWindow::reload_generated_code()
{
    m_generated->clear();
    // With no callback, or no codes, the chooser holds a single placeholder item whose data is
    // empty.
    const QStringList codes = m_host.generated_code ? m_host.generated_code() : QStringList();
    for (const QString &code : codes) {
        // The title is the first line with whitespace collapsed. Past 60 characters it is cut to
        // 57 plus three dots, so a 75-character line becomes 60.
        QString title = code.section(QLatin1Char('\n'), 0, 0).simplified();
        if (title.size() > 60)
            title = title.left(57) + QStringLiteral("...");
        m_generated->addItem(title, code);
    }
    if (codes.isEmpty())
        m_generated->addItem(QStringLiteral("（先在取色器里生成代码）"), QString());
}

QString CheckLabWindow::run_name() const
{
    const QString name = m_name->text().trimmed();
    return name.isEmpty() ? DEFAULT_NAME : name;
}

bool CheckLabWindow::is_running() const
{
    return m_lab_run->is_running();
}

void CheckLabWindow::run()
{
    // A second click while running is ignored. Notes are cleared next, so messages from earlier
    // attempts do not linger.
    if (m_lab_run->is_running())
        return;
    m_notes_list.clear();
    m_notes->clear();
    const QString code = check_code().trimmed();
    if (code.isEmpty()) {
        add_note(QStringLiteral("请先输入要测试的检查代码"));
        return;
    }
    // The code is turned into a body and checked before any source is gathered, so a bad check
    // fails before tabs or folders are touched.
    const QByteArray body = check_snippet::to_body(code);
    const QString name = run_name();
    const QString error = LabRun::check_body(name, body);
    if (!error.isEmpty()) {
        add_note(QStringLiteral("检查代码有误: ") + error);
        return;
    }
    LabSource source;
    switch (m_source->currentIndex()) {
    case FOLDER:
        source.folder = m_folder->text().trimmed();
        if (source.folder.isEmpty()) {
            add_note(QStringLiteral("请先选择截图文件夹"));
            return;
        }
        break;
    case ALL_TABS:
    case CURRENT_TAB:
        // Host::tabs is asked for the current tab alone only when CURRENT_TAB is chosen. A missing
        // callback counts as no open screenshots.
        source.tabs = m_host.tabs ? m_host.tabs(m_source->currentIndex() == CURRENT_TAB)
                                  : QList<LabImage>();
        if (source.tabs.isEmpty()) {
            add_note(QStringLiteral("没有打开的截图"));
            return;
        }
        break;
    }
    // The name and body are stored only after every check has passed, so labels use the name of
    // the last run that actually started.
    m_run_check = name;
    m_run_body = body;
    // The table is emptied now and refilled by the listed signal. Until then the progress bar is
    // reset to its empty state.
    m_model->set_rows({});
    m_detail->clear();
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_lab_run->start(source, name, body);
    update_buttons();
}

void CheckLabWindow::cancel()
{
    m_lab_run->cancel();
    m_device_desk->cancel();
}

void CheckLabWindow::test_on_device()
{
    // Only one device test runs at a time: both the device request and its desk replay must be
    // idle.
    if (m_device->is_busy() || m_device_desk->is_running())
        return;
    const QString code = check_code().trimmed();
    if (code.isEmpty()) {
        add_note(QStringLiteral("请先输入要测试的检查代码"));
        return;
    }
    if (!get_device_client().is_connected()) {
        add_note(QStringLiteral("请先连接设备"));
        return;
    }
    const QByteArray body = check_snippet::to_body(code);
    const QString error = LabRun::check_body(run_name(), body);
    if (!error.isEmpty()) {
        add_note(QStringLiteral("检查代码有误: ") + error);
        return;
    }
    // The body is stored for the desk replay that starts when the device result arrives.
    m_run_body = body;
    m_device->start(body, m_host.device_log_header ? m_host.device_log_header() : QString());
    update_buttons();
}

void CheckLabWindow::on_device_finished()
{
    update_buttons();
    update_summary();
    // The row is selected only if the model still has that index. m_device_row stays -1 until the
    // first device result arrives.
    if (m_device_row >= 0 && m_device_row < m_model->rowCount())
        m_table->selectRow(m_device_row);
    Q_EMIT device_test_finished();
}

void CheckLabWindow::on_listed(const QList<LabRow> &rows, const QStringList &notes)
{
    for (const QString &note : notes)
        add_note(note);
    m_model->set_rows(rows);
    // The maximum is at least 1, because a 0..0 range would turn the bar into a busy indicator.
    // With 10 rows, the bar runs from 0 to 10.
    m_progress->setRange(0, std::max<int>(1, int(rows.size())));
    m_progress->setValue(0);
    m_progress->setTextVisible(true);
    if (rows.isEmpty())
        add_note(QStringLiteral("没有找到截图"));
    update_summary();
}

void CheckLabWindow::on_image_done(int index, const screen_match::ImageResult &result)
{
    m_model->update_row(index, [&result](LabRow &row) { take_result(row, result); });
    // Progress is set from the index, so the bar shows the last reported index plus one.
    m_progress->setValue(index + 1);
    // The tally goes over every row: during a run it is redone a few times a second, not per image.
    if (!m_summary_timer->isActive())
        m_summary_timer->start();
    // Refreshes the detail pane when the finished image is the selected row.
    if (m_table->currentIndex().row() == index)
        show_row(index);
}

void CheckLabWindow::label_selected(LabelsFile::Label label)
{
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    // Labelling before any run still needs a check name, so the current name field is adopted and
    // kept for later labels.
    if (m_run_check.isEmpty() && !selected.isEmpty())
        m_run_check = run_name();
    for (const QModelIndex &index : selected) {
        const LabRow &row = m_model->row(index.row());
        // Rows that already carry the label are skipped. Rows without a label directory change
        // only in the table; nothing is written for them.
        if (row.label == label)
            continue;
        if (!row.label_dir.isEmpty())
            m_labels->write(row.label_dir, m_run_check, row.label_key, label);
        m_model->update_row(index.row(), [label](LabRow &r) { r.label = label; });
    }
    update_summary();
}

void CheckLabWindow::on_label_written(bool ok, const QString &error, const QString &backup)
{
    // A backup path means the old labels file could not be used and was kept under that name. A
    // failed write adds the writer's error text as a note.
    if (!backup.isEmpty())
        add_note(QStringLiteral("原标注文件有误，已另存为 %1").arg(backup));
    if (!ok)
        add_note(error);
}

void CheckLabWindow::choose_folder()
{
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("选择截图文件夹"),
                                                          m_folder->text());
    // A cancelled dialog returns an empty path and leaves the folder and source as they were.
    // Choosing a folder also switches the source to FOLDER.
    if (dir.isEmpty())
        return;
    m_folder->setText(dir);
    m_source->setCurrentIndex(FOLDER);
}

void CheckLabWindow::update_buttons()
{
    const bool running = m_lab_run->is_running();
    const bool device_busy = m_device->is_busy() || m_device_desk->is_running();
    m_run->setEnabled(!running);
    // Cancel is enabled while the main run or a device replay is running, matching what cancel()
    // can stop.
    m_cancel->setEnabled(running || m_device_desk->is_running());
    m_device_button->setEnabled(!device_busy);
    m_device_button->setText(device_busy ? QStringLiteral("设备测试中…")
                                         : QStringLiteral("在设备上测试"));
    const bool folder = m_source->currentIndex() == FOLDER;
    m_folder->setEnabled(folder);
    m_browse->setEnabled(true);
}

void CheckLabWindow::update_summary()
{
    const LabSummary summary = LabSummary::of(m_model->rows());
    m_summary->setText(summary.counts_text());
    m_range->setText(summary.range_text());
    m_fragile->setText(summary.fragile_text());
    // The fragile line is hidden when LabSummary reports no fragile points.
    m_fragile->setVisible(!summary.fragile.isEmpty());
}

QString CheckLabWindow::summary_text() const
{
    // The result is always three lines, including the fragile text even while that label is
    // hidden.
    return m_summary->text() + QLatin1Char('\n') + m_range->text() + QLatin1Char('\n') +
           m_fragile->text();
}

void CheckLabWindow::add_note(const QString &note)
{
    m_notes_list.append(note);
    // Notes accumulate until the next run clears them, and the label shows them all, one per line.
    m_notes->setText(m_notes_list.join(QLatin1Char('\n')));
}

QString CheckLabWindow::notes_text() const
{
    return m_notes_list.join(QLatin1Char('\n'));
}

void CheckLabWindow::show_row(int index)
{
    // Out-of-range indexes, such as -1 when the current row is cleared, empty the detail pane and
    // leave the picker as it is.
    if (index < 0 || index >= m_model->rowCount()) {
        m_detail->clear();
        return;
    }
    const LabRow &row = m_model->row(index);
    m_detail->setPlainText(row_details(row));
    if (m_host.show_image)
        m_host.show_image(row, marks_for(row));
}

CheckMarks CheckLabWindow::marks_for(const LabRow &row)
{
    CheckMarks marks;
    // The caption joins the row name and the model's verdict text with a dash.
    marks.caption = row.name + QStringLiteral(" — ") + CheckResultsModel::verdict_text(row);
    if (row.analysis && row.analysis->applicable) {
        const screen_match::CheckAnalysis &a = *row.analysis;
        for (qsizetype i = 0; i < a.positions.size(); ++i) {
            // Points default to matched. Only an is_colors call has per-point readings, taken by
            // index, that can mark individual points as misses.
            bool matched = true;
            if (a.call.kind == screen_match::ScreenCall::Kind::IS_COLORS)
                matched = a.call.readings.value(i).matches;
            marks.points.append({a.positions[i], matched});
        }
        // The loop starts at 1, so the first match position is left out of the other-match list.
        for (qsizetype i = 1; i < a.matches.positions.size(); ++i)
            marks.other_matches.append(a.matches.positions[i]);
    }
    if (row.run) {
        // Each FIND_IMAGE call that found something overwrites the rectangle, so the last such
        // call in the trace wins.
        for (const screen_match::ScreenCall &call : row.run->trace.calls) {
            if (call.kind == screen_match::ScreenCall::Kind::FIND_IMAGE &&
                call.position != screen_match::NOT_FOUND)
                marks.found = QRect(call.position, call.template_size);
        }
    }
    return marks;
}
