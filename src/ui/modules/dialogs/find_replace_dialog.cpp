/*
 * Builds the find/replace form: a find row, a replace row that set_replace_mode shows or hides,
 * three option boxes and the action buttons. Each button or key turns into find_next, find_prev,
 * replace_one or replace_all, carrying the current texts and options; an empty find text emits
 * nothing. The caller reports back through set_status, whose error flag picks the label colour
 * that on_theme_changed reapplies.
 */
#include "ui/modules/dialogs/find_replace_dialog.h"

#include "core/shortcut_registry.h"
#include "ui/modules/dialogs/form_dialog_style.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both captions share LABEL_WIDTH, so the find and replace fields start at the same x.
constexpr int MIN_WIDTH = 400;
constexpr int LABEL_WIDTH = 50;

// autoDefault is off, so a focused button never becomes the default and Return keeps going to the
// button set by setDefault.
QPushButton *make_button(const QString &text, int width, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedWidth(width);
    // Object names let the sheets target single buttons; "primaryButton" picks up the accent rule
    // in form_dialog_style.
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// Gives `row` a caption-plus-field layout, appends it to `rows` and returns the field; a caller
// that keeps `row` can hide the whole line later.
QLineEdit *make_row(QVBoxLayout *rows, QWidget *row, const QString &label, const QString &hint,
                    const QString &name)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *caption = new QLabel(label, row);
    caption->setFixedWidth(LABEL_WIDTH);
    auto *edit = new QLineEdit(row);
    edit->setPlaceholderText(hint);
    edit->setObjectName(name);
    layout->addWidget(caption);
    layout->addWidget(edit, 1);
    rows->addWidget(row);
    return edit;
}

} // namespace

FindReplaceDialog::FindReplaceDialog(QWidget *parent, bool replace_mode)
    : ThemedDialog(parent), m_replace_mode(replace_mode)
{
    // Non-modal, so the window behind stays usable while it is open.
    setModal(false);
    setMinimumWidth(MIN_WIDTH);
    // build() comes first, because set_replace_mode and on_theme_changed touch the widgets it
    // creates.
    build();
    // The initializer already stored the mode; this call also applies visibility, title and size.
    set_replace_mode(replace_mode);
    on_theme_changed();
}

void FindReplaceDialog::build()
{
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(8);

    m_find = make_row(rows, new QWidget(this), QStringLiteral("查找:"),
                      QStringLiteral("输入要查找的内容..."), QStringLiteral("findEdit"));
    // Kept as a member, unlike the find row, so set_replace_mode can hide the whole line.
    m_replace_row = new QWidget(this);
    m_replace = make_row(rows, m_replace_row, QStringLiteral("替换:"),
                         QStringLiteral("输入替换内容..."), QStringLiteral("replaceEdit"));

    auto *options = new QHBoxLayout;
    options->setSpacing(16);
    m_case = new QCheckBox(QStringLiteral("区分大小写"), this);
    m_word = new QCheckBox(QStringLiteral("全词匹配"), this);
    m_regex = new QCheckBox(QStringLiteral("正则表达式"), this);
    m_case->setObjectName(QStringLiteral("caseCheck"));
    m_word->setObjectName(QStringLiteral("wordCheck"));
    m_regex->setObjectName(QStringLiteral("regexCheck"));
    options->addWidget(m_case);
    options->addWidget(m_word);
    options->addWidget(m_regex);
    options->addStretch();
    rows->addLayout(options);

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("separator"));
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    rows->addWidget(line);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *prev = make_button(QStringLiteral("上一个"), 70, QStringLiteral("prevButton"), this);
    // Named primaryButton, so it gets the accent colours of the shared sheet.
    auto *next = make_button(QStringLiteral("下一个"), 70, QStringLiteral("primaryButton"), this);
    next->setDefault(true);
    m_replace_button =
        make_button(QStringLiteral("替换"), 70, QStringLiteral("replaceButton"), this);
    m_replace_all_button =
        make_button(QStringLiteral("全部替换"), 80, QStringLiteral("replaceAllButton"), this);
    auto *close = make_button(QStringLiteral("关闭"), 60, QStringLiteral("closeButton"), this);
    buttons->addWidget(prev);
    buttons->addWidget(next);
    buttons->addStretch();
    buttons->addWidget(m_replace_button);
    buttons->addWidget(m_replace_all_button);
    buttons->addWidget(close);
    rows->addLayout(buttons);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    rows->addWidget(m_status);

    // Return in either field reaches the default button, "下一个".
    connect(next, &QPushButton::clicked, this, [this] { emit_find(true); });
    connect(prev, &QPushButton::clicked, this, [this] { emit_find(false); });
    connect(m_replace_button, &QPushButton::clicked, this, [this] { emit_replace(false); });
    connect(m_replace_all_button, &QPushButton::clicked, this, [this] { emit_replace(true); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Regex and whole word exclude each other: turning regex on clears and disables the word box,
    // and turning it off only enables the box again, still unchecked.
    connect(m_regex, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_word->setChecked(false);
        m_word->setEnabled(!on);
    });
    // Registry-bound keys for the same two actions, active only while focus is inside this dialog.
    bind_shortcut(
        this, QStringLiteral("find.next"), [this] { emit_find(true); },
        Qt::WidgetWithChildrenShortcut);
    bind_shortcut(
        this, QStringLiteral("find.prev"), [this] { emit_find(false); },
        Qt::WidgetWithChildrenShortcut);
}

// Hidden widgets drop out of the layout and adjustSize refits the dialog, so going from replace to
// find loses the replace row's height.
void FindReplaceDialog::set_replace_mode(bool replace_mode)
{
    m_replace_mode = replace_mode;
    m_replace_row->setVisible(replace_mode);
    m_replace_button->setVisible(replace_mode);
    m_replace_all_button->setVisible(replace_mode);
    setWindowTitle(replace_mode ? QStringLiteral("替换") : QStringLiteral("查找"));
    adjustSize();
}

void FindReplaceDialog::set_find_text(const QString &text)
{
    m_find->setText(text);
    // Selecting the text lets the next keystroke replace it.
    m_find->selectAll();
}

QString FindReplaceDialog::get_find_text() const
{
    return m_find->text();
}

QString FindReplaceDialog::get_replace_text() const
{
    return m_replace->text();
}

bool FindReplaceDialog::is_case_sensitive() const
{
    return m_case->isChecked();
}

bool FindReplaceDialog::is_whole_word() const
{
    return m_word->isChecked();
}

bool FindReplaceDialog::is_regex() const
{
    return m_regex->isChecked();
}

void FindReplaceDialog::set_status(const QString &text, bool error)
{
    // The flag is kept so on_theme_changed can recolour the status with the same role later.
    m_status_error = error;
    m_status->setText(text);
    style_status();
}

QString FindReplaceDialog::status_text() const
{
    return m_status->text();
}

void FindReplaceDialog::emit_find(bool forward)
{
    const QString text = get_find_text();
    // An empty query emits nothing and leaves the status as it was.
    if (text.isEmpty())
        return;
    if (forward)
        Q_EMIT find_next(text, is_case_sensitive(), is_whole_word(), is_regex());
    else
        Q_EMIT find_prev(text, is_case_sensitive(), is_whole_word(), is_regex());
}

void FindReplaceDialog::emit_replace(bool all)
{
    const QString text = get_find_text();
    // Only the find text must be non-empty; an empty replace text is passed on as is.
    if (text.isEmpty())
        return;
    if (all)
        Q_EMIT replace_all(text, get_replace_text(), is_case_sensitive(), is_whole_word(),
                           is_regex());
    else
        Q_EMIT replace_one(text, get_replace_text(), is_case_sensitive(), is_whole_word(),
                           is_regex());
}

void FindReplaceDialog::style_status()
{
    // log_error for errors, fg_secondary otherwise, looked up again on each call so the current
    // theme applies.
    m_status->setStyleSheet(QStringLiteral("color: %1;")
                                .arg(get_color(m_status_error ? QStringLiteral("log_error")
                                                              : QStringLiteral("fg_secondary"))));
}

void FindReplaceDialog::on_theme_changed()
{
    const QString border = get_color(QStringLiteral("border"));
    const QString accent = get_color(QStringLiteral("btn_primary_bg"));
    // form_dialog_style supplies the base, labels, fields and buttons; the rest adds checkbox and
    // separator rules.
    setStyleSheet(
        form_dialog_style(QStringLiteral("4px 8px"), QStringLiteral("4px 8px")) +
        QStringLiteral("QCheckBox { color: %1; spacing: 6px; background: transparent; }"
                       "QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid %2;"
                       " border-radius: 3px; background-color: %3; }"
                       "QCheckBox::indicator:checked { background-color: %4; border-color: %4; }"
                       "QCheckBox::indicator:hover { border-color: %4; }"
                       // Greyed out, and no accent on hover: it cannot be checked.
                       "QCheckBox:disabled { color: %5; }"
                       "QCheckBox::indicator:disabled, QCheckBox::indicator:disabled:hover {"
                       " background-color: %6; border-color: %2; }"
                       "QFrame#separator { background-color: %2; }")
            .arg(get_color(QStringLiteral("fg_primary")), border,
                 get_color(QStringLiteral("bg_primary")), accent,
                 get_color(QStringLiteral("fg_disabled")),
                 get_color(QStringLiteral("bg_tertiary"))));
    // The status label has its own sheet, so it is restyled separately with the new colours.
    style_status();
}
