#pragma once

#include "ui/base/themed_widget.h"
#include "ui/modules/lua_editor/lexer_catch_up.h"
#include "ui/modules/lua_editor/minimap_line_cache.h"
#include "ui/modules/lua_editor/minimap_picture.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

// The strip right of an editor that pictures the whole document: one row of blocks per line,
// one block per run of same-styled characters in the colour the editor's lexer gives that style,
// with a translucent band over the lines the editor shows. Lines are two pixels high, fewer when
// they would not fit, and never less than one: a longer document is pictured from a top line
// that follows the view, so the strip scrolls with it. Pressing or dragging scrolls the
// editor so the pointed line comes to the middle of the view (through scroll_requested); the
// wheel scrolls the editor.
//
// Works on any QsciScintilla and reads its styles and colours from it. Typing never waits for the
// picture: edits are folded into one update 50 ms after the last one, only the touched and
// restyled lines are rebuilt, the picture is painted in slices of a few milliseconds behind the
// one shown (MiniMapPicture), and lines the editor has not styled yet are styled in slices too
// (LexerCatchUp). A document swapped into the editor (a shared view) is noticed and pictured anew.
class MiniMap : public ThemedWidget
{
    Q_OBJECT

public:
    static constexpr int DEFAULT_WIDTH = 80;
    static constexpr int LINE_HEIGHT = MiniMapPicture::LINE_HEIGHT;
    static constexpr double CHAR_WIDTH_PX = MiniMapLineCache::CHAR_WIDTH_PX;
    static constexpr int MIN_HEIGHT = 100;
    static constexpr int UPDATE_DELAY_MS = 50;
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
    // Vertical scale of the picture at the current height: 1, or less (down to 0.5, one pixel a
    // line) when the lines at two pixels each would not fit.
    double scale() const;
    // The document line at the top of the strip: 0 unless the document is longer than the strip
    // holds, and then in proportion to the view's place in the document.
    int top_line() const { return m_top; }
    // The blocks of a document line with their colours, as painted.
    QList<Block> line_blocks(int line);
    // Whether the lexer is still styling lines never shown, or a new picture is still being
    // painted (in slices) behind the one shown.
    bool is_building() const { return !m_catch_up.done() || m_picture.in_progress(); }

Q_SIGNALS:
    // The line the editor should show first.
    void scroll_requested(int line);
    void line_clicked(int line);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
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
    void start_picture();
    void continue_work();
    std::array<QRgb, 256> style_colors() const;
    double row_height() const;

    QPointer<QsciScintilla> m_editor;
    QList<QMetaObject::Connection> m_connections;
    MiniMapLineCache m_cache;
    LexerCatchUp m_catch_up;
    QTimer m_update_timer;
    QTimer m_continue_timer;
    int m_total_lines = 0;
    int m_first_visible = 0;
    int m_visible_end = 0;
    int m_top = 0;
    bool m_dragging = false;
    MiniMapPicture m_picture;
    bool m_picture_dirty = true;
};
