#pragma once

#include "ui/modules/panels/log_levels.h"

#include <QPlainTextEdit>
#include <QTextCharFormat>

class QMenu;

#include <array>
#include <deque>

// The log panel's read-only text: lines go in at the end of the document with character formats
// (a time stamp, then the message in its level's colour), never as HTML, and in batches: what
// arrives during one turn of the event loop is written in the next, a few milliseconds' worth
// per turn, so a flood never holds the window up. At most MAX_LINES lines are kept; older ones
// drop off the top.
class LogTextView : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int MAX_LINES = 65535;
    // How long one turn of the event loop may spend writing lines.
    static constexpr int WRITE_BUDGET_MS = 8;

    explicit LogTextView(QWidget *parent = nullptr);

    // Queues a line; an empty time writes none.
    void append_line(const QString &time, const QString &message, int level);
    // Empties the document and drops what is queued.
    void clear_lines();
    // Writes everything queued now.
    void flush();
    qsizetype pending_lines() const { return qsizetype(m_pending.size()); }

    void set_auto_scroll(bool on);
    bool auto_scroll() const { return m_auto_scroll; }

    // Colours, code font and style sheet from the current theme.
    void apply_theme();
    // The context menu's entries: 复制, 全选, 复制全部日志, 清空日志.
    void fill_context_menu(QMenu *menu);

Q_SIGNALS:
    // "清空日志" in the context menu.
    void clear_requested();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Line
    {
        QString time;
        QString message;
        int level = 0;
    };

    void schedule_write();
    // Writes queued lines until the budget is spent; true when some are left.
    bool write_some(int budget_ms);
    void scroll_to_end();

    std::deque<Line> m_pending;
    QTextBlockFormat m_block_format;
    QTextCharFormat m_time_format;
    std::array<QTextCharFormat, log_levels::Count> m_level_formats;
    bool m_write_scheduled = false;
    // Whether the document holds a line, so the next one starts a new block.
    bool m_has_lines = false;
    bool m_auto_scroll = true;
};
