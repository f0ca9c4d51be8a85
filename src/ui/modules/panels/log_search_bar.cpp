/*
 * Finds text in a QPlainTextEdit and steps through the matches, as a frame floating over the view.
 * Each edit of the input or toggle of case, word or regex reruns search() over the view's whole
 * plain text, which fills m_matches with offsets into that text and shows the first match.
 * find_next and find_previous move m_current cyclically; show_current paints the current match as
 * an extra selection and scrolls the view to it. m_invalid, m_capped and m_current drive the
 * counter label, and the owner supplies the icon, border and accent colours through set_colors.
 */
#include "ui/modules/panels/log_search_bar.h"

#include "ui/modules/panels/log_search_icons.h"
#include "ui/skin/skin_manager.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>

namespace {

// Side length of every square icon button.
constexpr int BUTTON_SIZE = 22;

// Positions outside the text count as non-word, so the text's start and end are boundaries. Only
// letters and digits count, so the underscore is a boundary here, while the regex \b treats it as
// a word character.
bool is_word_char(const QString &text, qsizetype at)
{
    return at >= 0 && at < text.size() && text[at].isLetterOrNumber();
}

} // namespace

LogSearchBar::LogSearchBar(QPlainTextEdit *view, QWidget *parent) : QFrame(parent), m_view(view)
{
    setObjectName(QStringLiteral("LogSearchBar"));
    setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);

    m_input = new QLineEdit(this);
    m_input->setPlaceholderText(QStringLiteral("查找..."));
    m_input->setFixedWidth(120);
    // The filter catches Escape in the input; see eventFilter.
    m_input->installEventFilter(this);
    row->addWidget(m_input);

    m_case = make_button(QStringLiteral("区分大小写"), true);
    m_word = make_button(QStringLiteral("全字匹配"), true);
    m_regex = make_button(QStringLiteral("正则表达式"), true);
    row->addWidget(m_case);
    row->addWidget(m_word);
    row->addWidget(m_regex);

    m_label = new QLabel(QStringLiteral("0/0"), this);
    m_label->setFixedWidth(36);
    m_label->setAlignment(Qt::AlignCenter);
    row->addWidget(m_label);

    m_previous = make_button(QStringLiteral("上一个"), false);
    m_next = make_button(QStringLiteral("下一个"), false);
    m_close = make_button(QStringLiteral("关闭"), false);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_close);

    connect(m_input, &QLineEdit::textChanged, this, &LogSearchBar::search);
    // With no matches, Enter searches again instead of stepping.
    connect(m_input, &QLineEdit::returnPressed, this, &LogSearchBar::find_next);
    for (QPushButton *option : {m_case, m_word, m_regex})
        connect(option, &QPushButton::toggled, this, &LogSearchBar::search);
    connect(m_previous, &QPushButton::clicked, this, &LogSearchBar::find_previous);
    connect(m_next, &QPushButton::clicked, this, &LogSearchBar::find_next);
    connect(m_close, &QPushButton::clicked, this, &LogSearchBar::close_bar);

    draw_icons();
    apply_style();
    adjustSize();
    // Hidden until open() is called.
    hide();
}

QPushButton *LogSearchBar::make_button(const QString &tooltip, bool checkable)
{
    auto *button = new QPushButton(this);
    button->setFixedSize(BUTTON_SIZE, BUTTON_SIZE);
    button->setToolTip(tooltip);
    button->setCheckable(checkable);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(16, 16));
    return button;
}

// The icons are redrawn in the new colour.
void LogSearchBar::set_colors(const QString &icon, const QString &border, const QString &accent)
{
    m_icon_color = icon;
    m_border_color = border;
    m_accent_color = accent;
    draw_icons();
    apply_style();
}

void LogSearchBar::draw_icons()
{
    const QColor icon(m_icon_color);
    // The toggle icons are given white as their on colour; the sheet gives checked buttons the
    // accent background.
    const QColor on(Qt::white);
    m_case->setIcon(log_search_icons::case_toggle(icon, on));
    m_word->setIcon(log_search_icons::word_toggle(icon, on));
    m_regex->setIcon(log_search_icons::regex_toggle(icon, on));
    m_previous->setIcon(log_search_icons::chevron_up(icon));
    m_next->setIcon(log_search_icons::chevron_down(icon));
    m_close->setIcon(log_search_icons::close_cross(icon));
}

void LogSearchBar::apply_style()
{
    // The border and accent come from set_colors, and the backgrounds and text colour from the
    // skin at each call. The accent (%5) serves both the focused input's border and checked
    // buttons.
    setStyleSheet(
        QStringLiteral(
            "QFrame#LogSearchBar { background-color: %1; border: 1px solid %2;"
            " border-radius: 3px; }"
            "QLineEdit { background-color: %3; color: %4; border: 1px solid %2;"
            " border-radius: 2px; padding: 1px 4px; }"
            "QLineEdit:focus { border-color: %5; }"
            "QPushButton { background: transparent; border: none; border-radius: 2px; }"
            "QPushButton:hover { background-color: %6; }"
            "QPushButton:checked { background-color: %5; }"
            "QLabel { color: %4; background: transparent; }")
            .arg(get_color(QStringLiteral("bg_secondary")), m_border_color,
                 get_color(QStringLiteral("bg_primary")), get_color(QStringLiteral("fg_primary")),
                 m_accent_color, get_color(QStringLiteral("bg_hover"))));
}

void LogSearchBar::open()
{
    show();
    raise();
    m_input->setFocus(Qt::ShortcutFocusReason);
    // Selecting all lets a new query replace the last one when typing starts.
    m_input->selectAll();
}

void LogSearchBar::close_bar()
{
    // Only the highlight goes; the matches stay for the next open.
    clear_highlight();
    hide();
    Q_EMIT closed();
}

void LogSearchBar::reset()
{
    clear_highlight();
    m_matches.clear();
    m_current = -1;
    m_invalid = false;
    m_capped = false;
    update_label();
}

std::optional<QList<LogSearchBar::Match>>
LogSearchBar::find_matches(const QString &text, const QString &needle, bool case_sensitive,
                           bool whole_word, bool regex)
{
    QList<Match> found;
    // An empty needle gives an empty list, not an invalid result.
    if (needle.isEmpty())
        return found;
    if (regex) {
        // The group keeps an alternation inside the boundaries: "a|b" becomes "\b(?:a|b)\b", not
        // "\ba|b\b".
        const QString pattern =
            whole_word ? QStringLiteral("\\b(?:%1)\\b").arg(needle) : needle;
        const QRegularExpression re(pattern, case_sensitive
                                                 ? QRegularExpression::NoPatternOption
                                                 : QRegularExpression::CaseInsensitiveOption);
        if (!re.isValid())
            return std::nullopt;
        QRegularExpressionMatchIterator it = re.globalMatch(text);
        // Up to MAX_MATCHES + 1 are collected, so the caller can tell that more exist. Empty
        // matches are skipped and do not count.
        while (it.hasNext() && found.size() <= MAX_MATCHES) {
            const QRegularExpressionMatch m = it.next();
            // An empty match has nothing to show.
            if (m.capturedLength() > 0)
                found.append({m.capturedStart(), m.capturedLength()});
        }
        return found;
    }
    const Qt::CaseSensitivity cs = case_sensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype from = 0;
    while (found.size() <= MAX_MATCHES) {
        const qsizetype at = text.indexOf(needle, from, cs);
        if (at < 0)
            break;
        // Literal whole-word example: "cat" matches in "a cat." but not in "cats".
        if (!whole_word ||
            (!is_word_char(text, at - 1) && !is_word_char(text, at + needle.size())))
            found.append({at, needle.size()});
        // Overlapping matches count: the next search starts one character further.
        from = at + 1;
    }
    return found;
}

void LogSearchBar::search()
{
    m_search_text = m_input->text();
    clear_highlight();
    m_matches.clear();
    m_current = -1;
    m_invalid = false;
    m_capped = false;
    if (!m_search_text.isEmpty()) {
        const auto found = find_matches(m_view->toPlainText(), m_search_text, m_case->isChecked(),
                                        m_word->isChecked(), m_regex->isChecked());
        // No value means the pattern did not compile; the label then reads "无效".
        if (!found) {
            m_invalid = true;
        } else {
            m_matches = *found;
            // One more than the limit means the list was cut, and the label gets a "+".
            m_capped = m_matches.size() > MAX_MATCHES;
            if (m_capped)
                m_matches.resize(MAX_MATCHES);
        }
    }
    if (!m_matches.isEmpty()) {
        m_current = 0;
        show_current();
    }
    update_label();
}

void LogSearchBar::find_next()
{
    if (m_matches.isEmpty()) {
        search();
        return;
    }
    // Wraps from the last match back to the first.
    m_current = (m_current + 1) % int(m_matches.size());
    show_current();
    update_label();
}

void LogSearchBar::find_previous()
{
    // Unlike find_next, this does not start a new search when there are no matches.
    if (m_matches.isEmpty())
        return;
    // The size is added before the modulo to keep the index non-negative: index 0 of 5 gives (0 -
    // 1 + 5) % 5 = 4.
    m_current = (m_current - 1 + int(m_matches.size())) % int(m_matches.size());
    show_current();
    update_label();
}

void LogSearchBar::show_current()
{
    clear_highlight();
    if (m_current < 0 || m_current >= m_matches.size())
        return;
    // Lines may have dropped off the top since the search; positions past the end are clamped.
    const qsizetype end_of_text = qMax(0, m_view->document()->characterCount() - 1);
    const Match &match = m_matches.at(m_current);
    const int start = int(qMin(match.start, end_of_text));
    const int end = int(qMin(match.start + match.length, end_of_text));

    QTextEdit::ExtraSelection highlight;
    highlight.cursor = QTextCursor(m_view->document());
    highlight.cursor.setPosition(start);
    highlight.cursor.setPosition(end, QTextCursor::KeepAnchor);
    highlight.format.setBackground(QColor(QString::fromLatin1(HIGHLIGHT)));
    // The highlight is light in both themes; dark text stays readable on it.
    highlight.format.setForeground(QColor(Qt::black));
    m_view->setExtraSelections({highlight});

    QTextCursor caret(m_view->document());
    caret.setPosition(end);
    // Moving the caret to the match's end lets ensureCursorVisible scroll the match into view; it
    // replaces any selection the view had.
    m_view->setTextCursor(caret);
    m_view->ensureCursorVisible();
}

void LogSearchBar::clear_highlight()
{
    m_view->setExtraSelections({});
}

void LogSearchBar::update_label()
{
    if (m_invalid)
        m_label->setText(QStringLiteral("无效"));
    else if (m_matches.isEmpty())
        m_label->setText(QStringLiteral("0/0"));
    else
        m_label->setText(QStringLiteral("%1/%2%3")
                             .arg(m_current + 1)
                             .arg(m_matches.size())
                             .arg(m_capped ? QStringLiteral("+") : QString()));
}

bool LogSearchBar::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes Escape, so neither the line edit nor any parent sees it.
    if (watched == m_input && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        close_bar();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
