/*
 * Keeps the completion list for one editor. set_items() stores the candidates, and filter()
 * narrows them by the lower-cased prefix to indices in m_filtered, rebuilding the list rows.
 * show_popup() then places the tool-tip window under the prefix and takes focus. Navigation and
 * accept keys on the list are handled here; any other key hides the popup and is replayed into the
 * editor. Choosing a row hides the popup before emitting item_selected, and every hide emits
 * popup_hidden.
 */
#include "ui/modules/lua_editor/completion_popup.h"

#include "ui/modules/lua_editor/completion_row_delegate.h"
#include "ui/skin/skin_manager.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int PAGE_STEP = 5;
constexpr int DESCRIPTION_MAX_HEIGHT = 60;

} // namespace

CompletionPopup::CompletionPopup(QsciScintilla *editor)
    : ThemedFrame(editor), m_editor(editor), m_list(new QListWidget(this)),
      m_description(new QLabel(this))
{
    // A frameless tool-tip window floats over the editor, and WA_ShowWithoutActivating keeps the
    // editor's window active when it appears.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("completion_popup"));
    setFixedWidth(WIDTH);
    setMaximumHeight(MAX_HEIGHT);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true); // hovered rows are painted as such
    m_delegate = new CompletionRowDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    // Once the list has focus its key presses reach eventFilter below.
    m_list->installEventFilter(this);
    layout->addWidget(m_list);
    m_description->setWordWrap(true);
    m_description->setMaximumHeight(DESCRIPTION_MAX_HEIGHT);
    m_description->hide();
    layout->addWidget(m_description);

    connect(m_list, &QListWidget::currentRowChanged, this, [this] { show_description(); });
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { choose_row(m_list->row(item)); });
    connect(m_list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { choose_row(m_list->row(item)); });

    hide();
    on_theme_changed();
}

void CompletionPopup::set_items(QList<CompletionItem> items)
{
    // Only stores the candidates; the rows shown stay as they are until the next filter().
    m_items = std::move(items);
}

QList<CompletionItem> CompletionPopup::filtered_items() const
{
    QList<CompletionItem> out;
    out.reserve(m_filtered.size());
    for (const int i : m_filtered)
        out.append(m_items.at(i));
    return out;
}

int CompletionPopup::current_row() const
{
    return m_list->currentRow();
}

bool CompletionPopup::filter(const QString &prefix)
{
    m_prefix = prefix.toLower();
    m_filtered = matching_completions(m_items, m_prefix);
    // With no match the popup hides, emitting popup_hidden through hideEvent, and the old rows
    // stay in the list.
    if (m_filtered.isEmpty()) {
        hide();
        return false;
    }
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    for (const int i : m_filtered) {
        const CompletionItem &item = m_items.at(i);
        auto *entry = new QListWidgetItem(item.display_text(), m_list);
        entry->setData(CompletionRowDelegate::ICON_ROLE, item.icon());
        entry->setData(CompletionRowDelegate::LABEL_ROLE, item.label());
        entry->setSizeHint(QSize(0, ROW_HEIGHT));
    }
    m_list->setUpdatesEnabled(true);
    // Height follows at most MAX_VISIBLE_ROWS rows plus 4 pixels: 3 matches give 76 pixels, 25
    // matches give 244 and a scroll bar.
    const int rows = int(qMin<qsizetype>(m_filtered.size(), MAX_VISIBLE_ROWS));
    m_list->setFixedHeight(rows * ROW_HEIGHT + 4);
    // The first match becomes current, so Enter or Tab accepts it at once.
    m_list->setCurrentRow(0);
    show_description();
    adjustSize();
    return true;
}

void CompletionPopup::show_popup(const QString &prefix)
{
    if (!filter(prefix))
        return;
    place_under_prefix();
    show();
    raise();
    // Focus moves to the list so its keys pass through eventFilter.
    m_list->setFocus();
}

void CompletionPopup::update_prefix(const QString &prefix)
{
    filter(prefix);
}

// Top-left at the prefix's first character, one line down; above the line when the screen ends
// below it.
void CompletionPopup::place_under_prefix()
{
    const long caret = m_editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    // Steps back by the prefix's length in characters rather than bytes, so a prefix of multibyte
    // characters still lands on its first character.
    const long start =
        m_editor->SendScintilla(QsciScintilla::SCI_POSITIONRELATIVE, caret, -long(m_prefix.size()));
    const int line = int(m_editor->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, caret));
    const int x = int(m_editor->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0, start));
    const int y = int(m_editor->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0, start));
    // The caret line's height moves the popup one line below the prefix and, when flipping, back
    // above it.
    const int h = int(m_editor->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, line));
    QPoint at = m_editor->viewport()->mapToGlobal(QPoint(x, y + h));
    if (const QScreen *screen = m_editor->screen()) {
        const QRect area = screen->availableGeometry();
        // If the popup's bottom would pass the screen's usable area, it goes above the line by its
        // own height plus the line height.
        if (at.y() + height() > area.bottom())
            at.setY(at.y() - h - height());
        // qMax keeps the upper bound at least area.left(), so qBound stays valid on a screen
        // narrower than the popup.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - width())));
    }
    move(at);
}

QString CompletionPopup::current_name() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < m_filtered.size() ? m_items.at(m_filtered.at(row)).name : QString();
}

void CompletionPopup::move_selection(int delta)
{
    if (m_list->count() == 0)
        return;
    // Clamped, not wrapped: with 3 rows, PageDown from row 1 gives 6, clamped to row 2; Up on row
    // 0 stays there.
    m_list->setCurrentRow(qBound(0, m_list->currentRow() + delta, m_list->count() - 1));
}

void CompletionPopup::select_current()
{
    choose_row(m_list->currentRow());
}

void CompletionPopup::choose_row(int row)
{
    // Rows out of range, such as -1 when there is no current row, are ignored.
    if (row < 0 || row >= m_filtered.size())
        return;
    // The item is held by value across hide(), which emits popup_hidden before item_selected goes
    // out.
    const CompletionItem item = m_items.at(m_filtered.at(row));
    hide();
    Q_EMIT item_selected(item);
}

void CompletionPopup::show_description()
{
    const int row = m_list->currentRow();
    const QString text = (row >= 0 && row < m_filtered.size())
                             ? m_items.at(m_filtered.at(row)).description
                             : QString();
    m_description->setText(text);
    m_description->setVisible(!text.isEmpty());
}

bool CompletionPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list || event->type() != QEvent::KeyPress)
        return ThemedFrame::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Escape:
        hide();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        select_current();
        return true;
    case Qt::Key_Up:
        move_selection(-1);
        return true;
    case Qt::Key_Down:
        move_selection(1);
        return true;
    case Qt::Key_PageUp:
        move_selection(-PAGE_STEP);
        return true;
    case Qt::Key_PageDown:
        move_selection(PAGE_STEP);
        return true;
    default: {
        // Typing goes on in the editor.
        hide();
        m_editor->setFocus();
        // Returning true consumes the original event, so a copy is sent and the editor receives
        // the key as if typed there.
        QKeyEvent forwarded(key->type(), key->key(), key->modifiers(), key->text(),
                            key->isAutoRepeat(), ushort(key->count()));
        QApplication::sendEvent(m_editor, &forwarded);
        return true;
    }
    }
}

void CompletionPopup::hideEvent(QHideEvent *event)
{
    ThemedFrame::hideEvent(event);
    // Emitted on every hide: Escape, a chosen row, a forwarded key or an empty filter.
    Q_EMIT popup_hidden();
}

void CompletionPopup::on_theme_changed()
{
    // The rows are painted by the delegate; the sheet styles the frame, the list's ground and
    // the description.
    setStyleSheet(
        QStringLiteral(
            "QFrame#completion_popup { background: %1; border: 1px solid %2; border-radius: 4px; }"
            "QListWidget { background: transparent; border: none; }"
            "QLabel { color: %3; background: %4; padding: 4px 8px; font-size: 11px; }")
            .arg(get_color(QStringLiteral("bg_secondary")), get_color(QStringLiteral("border")),
                 get_color(QStringLiteral("fg_secondary")),
                 get_color(QStringLiteral("bg_hover"))));
    // The rows' font and colours go to the delegate, not the sheet; the viewport update repaints
    // with them.
    QFont font(get_font_family(QStringLiteral("code")));
    font.setPixelSize(12);
    m_delegate->set_font(font);
    m_delegate->set_colors({get_qcolor(QStringLiteral("fg_primary")),
                            get_qcolor(QStringLiteral("bg_hover")),
                            get_qcolor(QStringLiteral("bg_selected")),
                            get_qcolor(QStringLiteral("fg_selected"))});
    m_list->viewport()->update();
}
