#include "ui/modules/panels/log_text_view.h"

#include "core/config.h"
#include "ui/skin/skin_manager.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// The clock is read once per this many lines while writing.
constexpr int CLOCK_STRIDE = 256;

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
    setStyleSheet(view_style());
    setFont(get_font(QStringLiteral("code")));
    m_time_format.setForeground(get_qcolor(QStringLiteral("timestamp")));
    for (int i = 0; i < log_levels::Count; ++i)
        m_level_formats[size_t(i)].setForeground(
            get_qcolor(QString::fromLatin1(log_levels::COLOR_TOKENS[size_t(i)])));
}

void LogTextView::append_line(const QString &time, const QString &message, int level)
{
    m_pending.push_back({time, message, level});
    // Lines beyond the cap would drop off the top as soon as they were written.
    if (qsizetype(m_pending.size()) > MAX_LINES)
        m_pending.pop_front();
    schedule_write();
}

void LogTextView::clear_lines()
{
    m_pending.clear();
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
    int written = 0;
    while (!m_pending.empty()) {
        const Line &line = m_pending.front();
        if (m_has_lines)
            cursor.insertBlock(m_block_format, m_level_formats[0]);
        m_has_lines = true;
        if (stamp && !line.time.isEmpty())
            cursor.insertText(open + line.time + close, m_time_format);
        const int level = line.level >= 0 && line.level < log_levels::Count ? line.level : 0;
        cursor.insertText(line.message, m_level_formats[size_t(level)]);
        m_pending.pop_front();
        if (budget_ms >= 0 && ++written % CLOCK_STRIDE == 0 && clock.elapsed() >= budget_ms)
            break;
    }
    cursor.endEditBlock();
    if (m_auto_scroll)
        scroll_to_end();
    return !m_pending.empty();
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
