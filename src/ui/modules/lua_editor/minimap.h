#pragma once

#include "ui/base/themed_widget.h"
#include "ui/modules/lua_editor/minimap_line_cache.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

// The strip right of an editor that pictures the whole document: one row of blocks per line,
// one block per run of same-styled characters in the colour the editor's lexer gives that style,
// with a translucent band over the lines the editor shows. Pressing or dragging scrolls the
// editor so the pointed line comes to the middle of the view (through scroll_requested); the
// wheel scrolls the editor.
//
// Works on any QsciScintilla and reads its styles and colours from it. Typing never waits for the
// picture: edits are folded into one update 50 ms after the last one, only the touched and
// restyled lines are rebuilt, and a large rebuild (a document just opened) is spread over several
// turns of the event loop. After a document is swapped into the editor (a shared view), the next
// update notices it and starts over.
class MiniMap : public ThemedWidget
{
    Q_OBJECT

public:
    static constexpr int DEFAULT_WIDTH = 80;
    static constexpr int LINE_HEIGHT = 2;
    static constexpr double CHAR_WIDTH_PX = MiniMapLineCache::CHAR_WIDTH_PX;
    static constexpr int MIN_HEIGHT = 100;
    static constexpr int UPDATE_DELAY_MS = 50;
    // Lines built in one painting pass beyond those on screen.
    static constexpr int BUILD_BUDGET = 5000;
    static inline const QColor FALLBACK_COLOR = QColor(0xAB, 0xB2, 0xBF);

    struct Block
    {
        int x = 0;
        int width = 0;
        QColor color;
    };

    explicit MiniMap(QWidget *parent = nullptr);
    ~MiniMap() override;

    // Follows this editor (not owned); null detaches.
    void set_editor(QsciScintilla *editor);
    QsciScintilla *editor() const { return m_editor; }

    // The state of the last update. Lines are 0-based; the end is exclusive.
    int total_lines() const { return m_total_lines; }
    int first_visible_line() const { return m_first_visible; }
    int visible_end() const { return m_visible_end; }
    // Vertical scale of the picture at the current height: 1, or less when the lines at two
    // pixels each would not fit.
    double scale() const;
    // The blocks of a document line with their colours, as painted.
    QList<Block> line_blocks(int line);
    // Whether lines are still waiting to be built after the last painting pass.
    bool is_building() const { return m_more_to_build; }

Q_SIGNALS:
    // The line the editor should show first.
    void scroll_requested(int line);
    void line_clicked(int line);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void on_theme_changed() override;

private:
    void schedule_update();
    void view_scrolled();
    void run_update();
    void recompute_visible_range();
    void go_to(int y);
    void render_picture();
    void fill_colors(QRgb *colors) const;
    double row_height() const { return LINE_HEIGHT * scale(); }

    QPointer<QsciScintilla> m_editor;
    QList<QMetaObject::Connection> m_connections;
    MiniMapLineCache m_cache;
    QTimer m_update_timer;
    QTimer m_continue_timer;
    int m_total_lines = 0;
    int m_first_visible = 0;
    int m_visible_end = 0;
    bool m_dragging = false;
    QImage m_picture;
    bool m_picture_dirty = true;
    bool m_more_to_build = false;
};
