#pragma once

#include "ui/base/themed_frame.h"

#include <QHash>
#include <QList>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class SearchResultDelegate;
class SearchWorker;

// Text search over the projects' files: the options, the include and exclude filters, and the
// hits grouped by file as a worker streams them in.
class SearchPanel : public ThemedFrame
{
    Q_OBJECT

public:
    // Offsets are within the line; the text is the part of it the worker sent, which starts at
    // text_offset.
    struct Hit
    {
        int line = 0;
        QString text;
        int start = 0;
        int end = 0;
        int text_offset = 0;
    };

    explicit SearchPanel(QWidget *parent = nullptr);
    ~SearchPanel() override;

    // Every project: the scope line is hidden.
    void set_folders(const QStringList &folders);
    void add_folder(const QString &folder);
    // One project alone, named on the scope line above the results.
    void set_project_scope(const QString &folder);
    QStringList folders() const { return m_folders; }

    // Focus into the search field with all of its text selected.
    void focus_search();
    // Searches for the field's trimmed text; nothing happens without text. Without folders, or
    // with an expression that does not compile, the status line says so. A search still running
    // is stopped and what it has not shown yet is dropped.
    void start_search();
    // Sets the running search's stop flag. Its thread ends within the line it reads and then
    // reports what it found; the window never waits for it.
    void stop_search();
    bool is_searching() const { return m_worker != nullptr; }

    const QHash<QString, QList<Hit>> &results() const { return m_results; }

    QLineEdit *search_field() const { return m_search; }
    QLineEdit *replace_field() const { return m_replace; }
    QPushButton *case_button() const { return m_case; }
    QPushButton *regex_button() const { return m_regex; }
    QPushButton *word_button() const { return m_word; }
    QPushButton *filter_button() const { return m_filter_toggle; }
    QLineEdit *include_field() const { return m_include; }
    QLineEdit *exclude_field() const { return m_exclude; }
    QWidget *filter_rows() const { return m_filters; }
    QLabel *status_label() const { return m_status; }
    QLabel *scope_label() const { return m_scope; }
    QTreeWidget *result_tree() const { return m_tree; }

Q_SIGNALS:
    void file_selected(const QString &path, int line);
    void file_preview(const QString &path, int line);
    void close_requested();

protected:
    void on_theme_changed() override;

private:
    void build_layout();
    QPushButton *make_option(const QString &text, const QString &tooltip);
    void toggle_filters();
    void show_hit(const QString &path, int line, const QString &text, int start, int end,
                  int text_offset);
    void show_finished(int hits, int files);
    QString display_path(const QString &path) const;

    QLabel *m_title = nullptr;
    QPushButton *m_close = nullptr;
    QLineEdit *m_search = nullptr;
    QLineEdit *m_replace = nullptr;
    QPushButton *m_case = nullptr;
    QPushButton *m_regex = nullptr;
    QPushButton *m_word = nullptr;
    QPushButton *m_filter_toggle = nullptr;
    QWidget *m_filters = nullptr;
    QLineEdit *m_include = nullptr;
    QLineEdit *m_exclude = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_scope = nullptr;
    QTreeWidget *m_tree = nullptr;
    SearchResultDelegate *m_delegate = nullptr;

    QStringList m_folders;
    SearchWorker *m_worker = nullptr;
    // Output of a search that a newer one replaced is recognised by its number and dropped.
    int m_generation = 0;
    QHash<QString, QList<Hit>> m_results;
    QHash<QString, QTreeWidgetItem *> m_file_nodes;
    bool m_filters_shown = false;
    // What the finished search passed over, told after its counts.
    int m_skipped_binary = 0;
    int m_skipped_names = 0;
};
