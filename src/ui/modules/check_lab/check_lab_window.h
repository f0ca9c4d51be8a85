#pragma once

#include "ui/base/themed_dialog.h"
#include "ui/modules/check_lab/check_marks_overlay.h"
#include "ui/modules/check_lab/lab_row.h"
#include "ui/modules/check_lab/lab_source.h"

#include <QStringList>

#include <functional>

class CheckResultsModel;
class DeviceCheckRun;
class LabRun;
class LabelWriter;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

// "找色测试": tries one colour or image check against many screenshots at once. The check is the
// picker's generated code, Lua selected in the editor, or typed; the screenshots are the current
// tab, all open tabs, or a folder. Each image gets a row with the verdict; images can be labelled
// "应匹配" / "不应匹配" (kept in the folder's labels file); the summary counts what the labels
// contradict, the similarities that would get every label right, and the fragile points. The
// same check can run on the connected device beside the desk.
class CheckLabWindow : public ThemedDialog
{
    Q_OBJECT

public:
    // What the lab asks of the window it belongs to.
    struct Host
    {
        // The open tabs (only the current one when asked).
        std::function<QList<LabImage>(bool current_only)> tabs;
        // The picker's generated code, placeholders filled.
        std::function<QStringList()> generated_code;
        // Shows a row's image in a picker tab with the marks.
        std::function<void(const LabRow &row, const CheckMarks &marks)> show_image;
        // Goes in front of a device run (the log header of the "injection" mode).
        std::function<QString()> device_log_header;
    };

    enum SourceKind
    {
        CURRENT_TAB,
        ALL_TABS,
        FOLDER
    };

    explicit CheckLabWindow(Host host, QWidget *parent = nullptr);
    ~CheckLabWindow() override;

    // The check's code and name, as the user would set them.
    void set_check(const QString &code, const QString &name = QString());
    QString check_code() const;
    void set_source(SourceKind kind, const QString &folder = QString());
    // Reloads the generated code offered in the chooser and selects the current rule's.
    void reload_generated_code();

    void run();
    void cancel();
    void test_on_device();
    bool is_running() const;
    // Labels the selected rows (NONE clears).
    void label_selected(screen_match::LabelsFile::Label label);

    CheckResultsModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    DeviceCheckRun *device_run() const { return m_device; }
    LabelWriter *label_writer() const { return m_labels; }
    QString notes_text() const;
    QString summary_text() const;

    // The marks a row's image gets in the picker.
    static CheckMarks marks_for(const LabRow &row);

Q_SIGNALS:
    // A run (or a device test) has ended and the table is complete.
    void run_finished();
    void device_test_finished();

protected:
    void on_theme_changed() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    QWidget *build_check_box();
    QWidget *build_source_box();
    QWidget *build_actions();
    QWidget *build_results();
    void choose_folder();
    void update_buttons();
    void update_summary();
    void show_row(int row);
    void add_note(const QString &note);
    void on_listed(const QList<LabRow> &rows, const QStringList &notes);
    void on_image_done(int index, const screen_match::ImageResult &result);
    void on_device_finished();
    void on_label_written(bool ok, const QString &error, const QString &backup);
    QString run_name() const;

    Host m_host;
    QLineEdit *m_name = nullptr;
    QComboBox *m_generated = nullptr;
    QPlainTextEdit *m_code = nullptr;
    QComboBox *m_source = nullptr;
    QLineEdit *m_folder = nullptr;
    QPushButton *m_browse = nullptr;
    QPushButton *m_run = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_device_button = nullptr;
    QProgressBar *m_progress = nullptr;
    QTableView *m_table = nullptr;
    QList<QPushButton *> m_label_buttons;
    QLabel *m_summary = nullptr;
    QLabel *m_range = nullptr;
    QLabel *m_fragile = nullptr;
    QLabel *m_notes = nullptr;
    QPlainTextEdit *m_detail = nullptr;

    CheckResultsModel *m_model = nullptr;
    LabRun *m_lab_run = nullptr;
    LabRun *m_device_desk = nullptr;
    DeviceCheckRun *m_device = nullptr;
    LabelWriter *m_labels = nullptr;
    QTimer *m_summary_timer = nullptr;
    QStringList m_notes_list;
    // The check as the last run took it: labels are kept under this name.
    QString m_run_check;
    QByteArray m_run_body;
    int m_device_row = -1;
};
