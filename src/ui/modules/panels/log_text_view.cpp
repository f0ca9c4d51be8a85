#include "ui/modules/panels/log_text_view.h"

#include "core/config.h"
#include "core/log_text.h"
#include "ui/skin/skin_manager.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// Lines are written this many at a time; the clock is read after each slice.
constexpr int CLOCK_STRIDE = 256;

// The characters a text cursor turns into a block break (line breaks, the paragraph separator
// and the two frame marks), and the line separator, which would break the line inside its
// block: each starts a new line of the log.
bool starts_block(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator ||
           c == QChar::LineSeparator || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
}

// A block's user state: its level (plus one, so that -1 stays "none") and the length of its
// time stamp.
int block_state(int level, int stamp_length)
{
    return (level + 1) | (stamp_length << 8);
}

QString view_style()
{
    const auto c = [](const char *token) { return get_color(QString::fromLatin1(token)); };
    return QStringLiteral(
               "QPlainTextEdit { background-color: %1; color: %2; border: 1px solid %3;"
               " border-radius: 2px; }"
               "QScrollBar:vertical { background: %4; width: 10px; margin: 0; }"
               "QScrollBar:horizontal { background: %4; height: 10px; margin: 0; }"
               "QScrollBar::handle:vertical { background: %5; min-height: 30px;"
               " border-radius: 4px; margin: 2px; }"
               "QScrollBar::handle:horizontal { background: %5; min-width: 30px;"
               " border-radius: 4px; margin: 2px; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(c("bg_primary"), c("fg_primary"), c("border"), c("bg_secondary"),
             c("scrollbar_handle"));
}

QString menu_style()
{
    const auto c = [](const char *token) { return get_color(QString::fromLatin1(token)); };
    return QStringLiteral("QMenu { background-color: %1; color: %2; border: 1px solid %3; }"
                          "QMenu::item { padding: 4px 20px; }"
                          "QMenu::item:selected { background-color: %4; }"
                          "QMenu::item:disabled { color: %5; }"
                          "QMenu::separator { height: 1px; background: %3; margin: 4px 0; }")
        .arg(c("bg_secondary"), c("fg_primary"), c("border"), c("bg_hover"), c("fg_disabled"));
}

} // namespace

LogTextView::LogTextView(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMaximumBlockCount(MAX_LINES);
    // A log has nothing to undo; an undo stack would only hold every line twice.
    document()->setUndoRedoEnabled(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    apply_theme();
}

void LogTextView::apply_theme()
{
    // Blocks in sight take the new colours at the next paint.
    viewport()->update();
    setStyleSheet(view_style());
    setFont(get_font(QStringLiteral("code")));
    m_time_format.setForeground(get_qcolor(QStringLiteral("timestamp")));
    for (int i = 0; i < log_levels::Count; ++i) {
        m_level_formats[size_t(i)].setForeground(
            get_qcolor(QString::fromLatin1(log_levels::COLOR_TOKENS[size_t(i)])));
        m_link_formats[size_t(i)] = m_level_formats[size_t(i)];
        m_link_formats[size_t(i)].setFontUnderline(true);
    }
}

void LogTextView::append_line(const QString &time, const QString &message, int level)
{
    m_pending_chars += time.size() + message.size();
    m_pending.push_back({time, message, level});
    // Lines beyond the caps would drop off the top as soon as they were written.
    while (m_pending.size() > 1 &&
           (qsizetype(m_pending.size()) > MAX_LINES || m_pending_chars > m_max_chars)) {
        m_pending_chars -= m_pending.front().time.size() + m_pending.front().message.size();
        m_pending.pop_front();
    }
    schedule_write();
}

void LogTextView::clear_lines()
{
    m_pending.clear();
    m_pending_chars = 0;
    clear();
    m_has_lines = false;
}

void LogTextView::flush()
{
    while (write_some(-1)) {
    }
}

void LogTextView::set_auto_scroll(bool on)
{
    m_auto_scroll = on;
    if (on)
        scroll_to_end();
}

void LogTextView::schedule_write()
{
    if (m_write_scheduled)
        return;
    m_write_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_write_scheduled = false;
            if (write_some(WRITE_BUDGET_MS))
                schedule_write();
        },
        Qt::QueuedConnection);
}

bool LogTextView::write_some(int budget_ms)
{
    if (m_pending.empty())
        return false;
    QElapsedTimer clock;
    clock.start();
    const bool stamp = config().log_show_timestamp();
    const QString open = QStringLiteral("[");
    const QString close = QStringLiteral("] ");

    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // Lines go in a slice at a time, each slice as one text; the blocks it made are then told
    // their level and stamp length.
    QString text;
    std::vector<int> states;
    while (!m_pending.empty()) {
        text.clear();
        states.clear();
        for (int n = 0; n < CLOCK_STRIDE && !m_pending.empty() && text.size() < SLICE_CHARS;
             ++n) {
            const Line &line = m_pending.front();
            if (m_has_lines || n > 0)
                text += QChar::ParagraphSeparator;
            int stamp_length = 0;
            if (stamp && !line.time.isEmpty()) {
                const qsizetype before = text.size();
                text += open + line.time + close;
                stamp_length = int(text.size() - before);
            }
            const int level = line.level >= 0 && line.level < log_levels::Count ? line.level : 0;
            states.push_back(block_state(level, stamp_length));
            // A message of several lines makes several blocks, all in its level's colour, each
            // one cut at MAX_LINE_CHARS: the view lays out and draws a line whole at every paint.
            const QStringView message(line.message);
            qsizetype start = 0;
            for (qsizetype i = 0; i <= message.size(); ++i) {
                if (i < message.size() && !starts_block(message[i]))
                    continue;
                if (start > 0) {
                    text += QChar::ParagraphSeparator;
                    states.push_back(block_state(level, 0));
                }
                const QStringView part = message.mid(start, i - start);
                if (part.size() <= MAX_LINE_CHARS)
                    text += part;
                else
                    text += log_text::cap(part, MAX_LINE_CHARS);
                start = i + 1;
            }
            m_pending_chars -= line.time.size() + line.message.size();
            m_pending.pop_front();
        }
        cursor.insertText(text, m_level_formats[0]);
        m_has_lines = true;
        // The new blocks are the last ones (the first written into the empty block a new
        // document has).
        QTextBlock block = document()->lastBlock();
        for (auto it = states.rbegin(); it != states.rend() && block.isValid(); ++it) {
            block.setUserState(*it);
            block = block.previous();
        }
        drop_oldest_lines();
        if (budget_ms >= 0 && clock.elapsed() >= budget_ms)
            break;
    }
    cursor.endEditBlock();
    if (m_auto_scroll)
        scroll_to_end();
    return !m_pending.empty();
}

void LogTextView::drop_oldest_lines()
{
    // The document's own cap would do this too, but it lays out every line it drops first;
    // inside an edit block a cursor moves without laying anything out.
    QTextDocument *doc = document();
    int first_kept = qMax(0, doc->blockCount() - MAX_LINES);
    const qsizetype excess_chars = qsizetype(doc->characterCount()) - m_max_chars;
    if (excess_chars > 0) {
        // The first whole line after the excess; the newest line always stays.
        const QTextBlock cut = doc->findBlock(int(excess_chars));
        const int by_chars = cut.isValid() ? cut.blockNumber() + 1 : doc->blockCount() - 1;
        first_kept = qMax(first_kept, qMin(by_chars, doc->blockCount() - 1));
    }
    if (first_kept <= 0)
        return;
    QTextCursor top(doc);
    top.setPosition(doc->findBlockByNumber(first_kept).position(), QTextCursor::KeepAnchor);
    top.removeSelectedText();
}

QList<QTextLayout::FormatRange> LogTextView::colours_for(const QTextBlock &block) const
{
    const int state = block.userState();
    if (state < 0 || block.length() <= 1)
        return {};
    const int level = qBound(0, (state & 0xff) - 1, log_levels::Count - 1);
    const int length = block.length() - 1;
    const int stamp_length = qMin(state >> 8, length);
    QList<QTextLayout::FormatRange> ranges;
    if (stamp_length > 0)
        ranges.append({0, stamp_length, m_time_format});
    if (length <= stamp_length)
        return ranges;
    const QTextCharFormat &plain = m_level_formats[size_t(level)];
    const std::optional<ScriptLocation> link = location_in(block);
    if (!link) {
        ranges.append({stamp_length, length - stamp_length, plain});
        return ranges;
    }
    const int link_start = int(link->start);
    const int link_end = int(link->start + link->length);
    if (link_start > stamp_length)
        ranges.append({stamp_length, link_start - stamp_length, plain});
    ranges.append({link_start, link_end - link_start, m_link_formats[size_t(level)]});
    if (link_end < length)
        ranges.append({link_end, length - link_end, plain});
    return ranges;
}

std::optional<ScriptLocation> LogTextView::location_in(const QTextBlock &block) const
{
    const int stamp_length = qMax(0, block.userState()) >> 8;
    const QString text = block.text();
    std::optional<ScriptLocation> link =
        find_script_location(QStringView(text).mid(qMin<qsizetype>(stamp_length, text.size())));
    if (link)
        link->start += stamp_length;
    return link;
}

std::optional<ScriptLocation> LogTextView::location_at(const QPoint &viewport_point) const
{
    const QTextCursor cursor = cursorForPosition(viewport_point);
    const QTextBlock block = cursor.block();
    // Past the end of a short line is not on its link.
    const QRectF line = blockBoundingGeometry(block).translated(contentOffset());
    if (!block.isValid() || !line.contains(QPointF(line.left(), viewport_point.y())))
        return std::nullopt;
    const std::optional<ScriptLocation> link = location_in(block);
    const int column = cursor.positionInBlock();
    if (!link || column < link->start || column >= link->start + link->length)
        return std::nullopt;
    return link;
}

void LogTextView::mouseMoveEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseMoveEvent(event);
    if (event->buttons() == Qt::NoButton)
        viewport()->setCursor(location_at(event->position().toPoint()) ? Qt::PointingHandCursor
                                                                      : Qt::IBeamCursor);
}

void LogTextView::mousePressEvent(QMouseEvent *event)
{
    m_press_point = event->position().toPoint();
    m_pressed_on_link = event->button() == Qt::LeftButton && location_at(m_press_point);
    QPlainTextEdit::mousePressEvent(event);
}

void LogTextView::mouseReleaseEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    const QPoint point = event->position().toPoint();
    // A drag that selects text is no click.
    if (event->button() != Qt::LeftButton || !m_pressed_on_link ||
        (point - m_press_point).manhattanLength() > QApplication::startDragDistance())
        return;
    m_pressed_on_link = false;
    if (const std::optional<ScriptLocation> link = location_at(point))
        Q_EMIT location_activated(link->file, link->line);
}

void LogTextView::colour_visible_blocks()
{
    QTextCursor edit(document());
    bool editing = false;
    const int bottom = viewport()->height();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (blockBoundingGeometry(block).translated(contentOffset()).top() > bottom)
            break;
        const QList<QTextLayout::FormatRange> ranges = colours_for(block);
        QTextLayout *layout = block.layout();
        if (!layout || layout->formats() == ranges)
            continue;
        if (!editing) {
            // One change for all the blocks, so the view lays them out once.
            edit.beginEditBlock();
            editing = true;
        }
        layout->setFormats(ranges);
    }
    if (editing)
        edit.endEditBlock();
}

QList<QTextLayout::FormatRange> LogTextView::colours_at(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    return block.layout() ? block.layout()->formats() : QList<QTextLayout::FormatRange>();
}

void LogTextView::paintEvent(QPaintEvent *event)
{
    colour_visible_blocks();
    QPlainTextEdit::paintEvent(event);
}

void LogTextView::scroll_to_end()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

void LogTextView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    fill_context_menu(&menu);
    menu.exec(event->globalPos());
}

void LogTextView::fill_context_menu(QMenu *menu)
{
    menu->setStyleSheet(menu_style());
    QAction *copy = menu->addAction(QStringLiteral("复制"), this, &QPlainTextEdit::copy);
    copy->setEnabled(textCursor().hasSelection());
    menu->addAction(QStringLiteral("全选"), this, &QPlainTextEdit::selectAll);
    menu->addSeparator();
    menu->addAction(QStringLiteral("复制全部日志"), this, [this] {
        flush();
        QApplication::clipboard()->setText(toPlainText());
    });
    menu->addAction(QStringLiteral("清空日志"), this, &LogTextView::clear_requested);
}
