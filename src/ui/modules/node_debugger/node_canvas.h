#pragma once

#include "core/node_tree/node_hit_index.h"
#include "core/node_tree/node_tree.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <optional>

// The node debugger's screenshot with the nodes marked on it: the picture is shown centred and
// never enlarged, the node under the pointer (the smallest one holding it) is outlined while the
// pointer moves, and a click selects it. Over the picture the pointer's screen pixel and its
// colour are reported; a Ctrl+click reports the pixel instead of selecting.
class NodeCanvas : public QLabel
{
    Q_OBJECT

public:
    explicit NodeCanvas(QWidget *parent = nullptr);

    void set_screenshot(const QImage &image);
    bool has_screenshot() const { return !m_image.isNull(); }
    const QImage &screenshot() const { return m_image; }
    void set_nodes(const NodeTree &tree);
    const NodeTree &nodes() const { return m_tree; }

    // Marks the node with that path as selected; an unknown or empty path clears the mark.
    void set_selected_path(const QString &path);
    QString selected_path() const;
    QString hovered_path() const;

    // Where and how large the picture is shown.
    double display_scale() const { return m_scale; }
    QPoint picture_offset() const { return m_offset; }
    QSize picture_size() const { return m_picture_size; }
    // A node's rectangle on the canvas; empty for nodes without bounds or of no size.
    QRect node_rect(int index) const;
    // The index of the node under a canvas point, or -1.
    int node_at(QPointF canvas_point) const;
    // The screenshot's pixel (the device's screen coordinates) under a canvas point; no value
    // off the picture.
    std::optional<QPoint> screen_point(QPointF canvas_point) const;

Q_SIGNALS:
    void node_clicked(const QString &path);
    // The pointer is over the picture, at this screen pixel of this colour (0xRRGGBB).
    void pointer_moved(QPoint point, QRgb color);
    // The pointer left the picture.
    void pointer_left();
    // A Ctrl+click on the picture.
    void point_clicked(QPoint point);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void rescale();
    void set_hovered(int index);
    // Repaints the area of a node's mark.
    void update_mark(int index);

    QImage m_image;
    QPixmap m_picture;
    QSize m_picture_size;
    QPoint m_offset;
    double m_scale = 1.0;
    NodeTree m_tree;
    NodeHitIndex m_hits;
    int m_selected = -1;
    int m_hovered = -1;
    bool m_over_picture = false;
};
