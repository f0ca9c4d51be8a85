#pragma once

#include "ui/base/themed_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The non-modal find dialog, optionally with a replace row. It only collects the query: the
// buttons and keys turn into signals, and whoever searches writes the outcome back with
// set_status(). Closing hides it, so its texts and options stay for the next time.
class FindReplaceDialog : public ThemedDialog
{
    Q_OBJECT

public:
    explicit FindReplaceDialog(QWidget *parent = nullptr, bool replace_mode = false);

    void set_replace_mode(bool replace_mode);
    bool is_replace_mode() const { return m_replace_mode; }

    // Fills the find field and selects all of it.
    void set_find_text(const QString &text);
    QString get_find_text() const;
    QString get_replace_text() const;
    bool is_case_sensitive() const;
    bool is_whole_word() const;
    bool is_regex() const;

    // Shown in the error colour when `error` is set.
    void set_status(const QString &text, bool error = false);
    QString status_text() const;

Q_SIGNALS:
    void find_next(const QString &text, bool case_sensitive, bool whole_word, bool regex);
    void find_prev(const QString &text, bool case_sensitive, bool whole_word, bool regex);
    void replace_one(const QString &find_text, const QString &replace_text, bool case_sensitive,
                     bool whole_word, bool regex);
    void replace_all(const QString &find_text, const QString &replace_text, bool case_sensitive,
                     bool whole_word, bool regex);

protected:
    void on_theme_changed() override;

private:
    void build();
    void emit_find(bool forward);
    void emit_replace(bool all);
    void style_status();

    bool m_replace_mode = false;
    bool m_status_error = false;
    QLineEdit *m_find = nullptr;
    QLineEdit *m_replace = nullptr;
    QWidget *m_replace_row = nullptr;
    QCheckBox *m_case = nullptr;
    QCheckBox *m_word = nullptr;
    QCheckBox *m_regex = nullptr;
    QPushButton *m_replace_button = nullptr;
    QPushButton *m_replace_all_button = nullptr;
    QLabel *m_status = nullptr;
};
