#pragma once

#include "ui/base/themed_widget.h"

#include <QColor>
#include <QImage>
#include <QPoint>

// The magnifier view: the 23 x 23 image pixels round a centre pixel, each an 11 x 11 cell, with
// an optional cell grid, a contrast cross on the centre pixel and a frame round the centre cell.
class ZoomPanel : public ThemedWidget
{
    Q_OBJECT

public:
    static constexpr int PIXEL_COUNT = 23;
    static constexpr int CELL_SIZE = 11;
    static constexpr int SIDE_LEN = CELL_SIZE * PIXEL_COUNT;
    static constexpr int HALF_SIDE_LEN = SIDE_LEN / 2;
    static constexpr int ZIHSPIX = PIXEL_COUNT / 2;
    static constexpr int ZIHSPIX_M1 = ZIHSPIX - 1;
    static constexpr int ZIHSPIX_P1 = ZIHSPIX + 1;
    static constexpr int ZIHSPIX_P2 = ZIHSPIX + 2;
    static constexpr int CROSS_START = HALF_SIDE_LEN - 3;
    static constexpr int CROSS_END = SIDE_LEN - CROSS_START;

    explicit ZoomPanel(QWidget *parent = nullptr);

    // The whole image of the current tab; shared, not copied.
    void set_image(const QImage &image);
    // Off the image the previous colour stays.
    void set_center(int x, int y);
    void set_grid_visible(bool visible);

    QImage image() const { return m_image; }
    QPoint center() const { return m_center; }
    int current_color() const { return m_color; }
    bool grid_visible() const { return m_grid_visible; }
    // Black or white, whichever stands out on the current colour.
    QColor cross_color() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void on_theme_changed() override;

private:
    // Fills the 23 x 23 cell image from scan lines; one scaled draw then paints all cells.
    void rebuild_cells();

    QImage m_image;
    QImage m_cells;
    QPoint m_center{0, 0};
    int m_color = 0;
    bool m_grid_visible = true;

    QColor m_edge;
    QColor m_bg_primary;
    QColor m_grid_color;
    QColor m_frame_color;
};
