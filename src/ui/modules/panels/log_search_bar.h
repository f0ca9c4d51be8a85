#pragma once

#include <QFrame>
#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The log panel's floating find bar: searches the plain text of its view literally (overlapping
// matches count) or by regular expression, steps through the matches cyclically and highlights
// the current one.
class LogSearchBar : public QFrame
{
    Q_OBJECT

public:
    struct Match
    {
        qsizetype start = 0;
        qsizetype length = 0;
    };

    // Matches beyond this many are not collected (a one-letter search in a full log could
    // otherwise find millions).
    static constexpr qsizetype MAX_MATCHES = 100000;
    static constexpr const char *HIGHLIGHT = "#FFEB3B";

    explicit LogSearchBar(QPlainTextEdit *view, QWidget *parent = nullptr);

    // Icon, border and accent colours; the icons are drawn again.
    void set_colors(const QString &icon, const QString &border, const QString &accent);

    // Shows the bar, focuses the input and selects its text.
    void open();
    // Removes the highlight, hides the bar and emits closed.
    void close_bar();
    // Drops the matches and the highlight (the view's text changed under them).
    void reset();

    void search();
    void find_next();
    void find_previous();

    const QList<Match> &matches() const { return m_matches; }
    int current_index() const { return m_current; }

    QLineEdit *input() const { return m_input; }
    QPushButton *case_button() const { return m_case; }
    QPushButton *word_button() const { return m_word; }
    QPushButton *regex_button() const { return m_regex; }
    QPushButton *previous_button() const { return m_previous; }
    QPushButton *next_button() const { return m_next; }
    QPushButton *close_button() const { return m_close; }
    QLabel *match_label() const { return m_label; }

    // The matches of `needle` in `text` by the bar's rules; no value for an invalid pattern.
    static std::optional<QList<Match>> find_matches(const QString &text, const QString &needle,
                                                    bool case_sensitive, bool whole_word,
                                                    bool regex);

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPushButton *make_button(const QString &tooltip, bool checkable);
    void draw_icons();
    void apply_style();
    void show_current();
    void clear_highlight();
    void update_label();

    QPlainTextEdit *m_view;
    QLineEdit *m_input = nullptr;
    QPushButton *m_case = nullptr;
    QPushButton *m_word = nullptr;
    QPushButton *m_regex = nullptr;
    QLabel *m_label = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_close = nullptr;

    QList<Match> m_matches;
    int m_current = -1;
    QString m_search_text;
    bool m_invalid = false;
    bool m_capped = false;
    QString m_icon_color = QStringLiteral("#cccccc");
    QString m_border_color = QStringLiteral("#555555");
    QString m_accent_color = QStringLiteral("#007acc");
};
