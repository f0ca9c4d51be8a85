#pragma once

#include "core/script_location.h"
#include "ui/modules/panels/log_levels.h"

#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextLayout>

class QMenu;

#include <array>
#include <deque>
#include <optional>

// The log panel's read-only text: lines go in at the end of the document as plain text, never as
// HTML, and in batches: what arrives during one turn of the event loop is written in the next, a
// few milliseconds' worth per turn, so a flood never holds the window up. Each line's block
// remembers its level and the length of its time stamp; the colours (the stamp's, then the
// level's) are laid over the blocks about to be painted, so a flood costs no more than plain
// text. At most MAX_LINES lines and MAX_CHARS characters are kept; older ones drop off the top.
// A "name.lua:10:" in a line is drawn as a link; a click on it asks for that place in the script.
class LogTextView : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int MAX_LINES = 65535;
    static constexpr qsizetype MAX_CHARS = 16 * 1024 * 1024;
    // What one line of the view shows at most (the rest is said in a note): a line is laid out
    // and drawn whole at every paint, so its length is what a paint costs.
    static constexpr qsizetype MAX_LINE_CHARS = 2000;
    // How long one turn of the event loop may spend writing lines.
    static constexpr int WRITE_BUDGET_MS = 8;
    // How much text goes in at once; the clock is read after each piece.
    static constexpr qsizetype SLICE_CHARS = 32 * 1024;

    explicit LogTextView(QWidget *parent = nullptr);

    // Queues a line; an empty time writes none.
    void append_line(const QString &time, const QString &message, int level);
    // Empties the document and drops what is queued.
    void clear_lines();
    // Writes everything queued now.
    void flush();
    qsizetype pending_lines() const { return qsizetype(m_pending.size()); }
    qsizetype pending_chars() const { return m_pending_chars; }
    // Lowers the character cap (tests); MAX_CHARS until set.
    void set_max_chars(qsizetype chars) { m_max_chars = chars; }

    void set_auto_scroll(bool on);
    bool auto_scroll() const { return m_auto_scroll; }

    // Colours, code font and style sheet from the current theme.
    void apply_theme();
    // The context menu's entries: 复制, 全选, 复制全部日志, 清空日志.
    void fill_context_menu(QMenu *menu);
    // The colour ranges the block at that position is drawn with (the time stamp's, then the
    // level's), once it has been painted or colour_visible_blocks() has run.
    QList<QTextLayout::FormatRange> colours_at(int position) const;
    // Lays the colours over the blocks in sight.
    void colour_visible_blocks();

    // The script place a link at that point of the viewport names, if any.
    std::optional<ScriptLocation> location_at(const QPoint &viewport_point) const;

Q_SIGNALS:
    // "清空日志" in the context menu.
    void clear_requested();
    // A click on a "name.lua:10:" link.
    void location_activated(const QString &file, int line);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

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
    // Removes the lines above the newest MAX_LINES and beyond MAX_CHARS (only inside an edit
    // block).
    void drop_oldest_lines();
    QList<QTextLayout::FormatRange> colours_for(const QTextBlock &block) const;
    // The link in a line, positions counted in the block.
    std::optional<ScriptLocation> location_in(const QTextBlock &block) const;

    std::deque<Line> m_pending;
    qsizetype m_pending_chars = 0;
    qsizetype m_max_chars = MAX_CHARS;
    QTextCharFormat m_time_format;
    std::array<QTextCharFormat, log_levels::Count> m_level_formats;
    std::array<QTextCharFormat, log_levels::Count> m_link_formats;
    // Where the left button went down, to tell a click from a selection.
    QPoint m_press_point;
    bool m_pressed_on_link = false;
    bool m_write_scheduled = false;
    // Whether the document holds a line, so the next one starts a new block.
    bool m_has_lines = false;
    bool m_auto_scroll = true;
};
