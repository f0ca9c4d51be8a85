/*
 * Shows a screenshot scaled down to fit the label, centred, with a rectangle over the hovered node
 * and over the selected one. rescale derives the scale and offset used in both directions:
 * node_rect maps node bounds onto the widget, while node_at and screen_point map the pointer back
 * to image pixels. Hover and selection are indices into the current tree. Changing either repaints
 * only the old and new rectangles. Mouse handling emits node_clicked for a plain click on the
 * hovered node and point_clicked for a Ctrl-click on the picture. It emits pointer_moved while
 * over the picture and pointer_left once the pointer goes off it.
 */
#include "ui/modules/node_debugger/node_canvas.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int MARGIN = 20;
const QColor HOVER_PEN(255, 200, 0, 150);
const QColor SELECTED_PEN(0, 200, 100, 200);
constexpr int HOVER_WIDTH = 2;
constexpr int SELECTED_WIDTH = 3;
constexpr int FILL_ALPHA = 30;
const QString NO_SCREENSHOT = QStringLiteral("点击刷新获取截图");

QColor fill_of(QColor pen)
{
    pen.setAlpha(FILL_ALPHA);
    return pen;
}

} // namespace

NodeCanvas::NodeCanvas(QWidget *parent) : QLabel(parent)
{
    setMinimumSize(300, 400);
    setAlignment(Qt::AlignCenter);
    setMouseTracking(true);
    setText(NO_SCREENSHOT);
}

void NodeCanvas::set_screenshot(const QImage &image)
{
    m_image = image;
    // The label keeps drawing its background and frame; the picture goes over them.
    setText(m_image.isNull() ? NO_SCREENSHOT : QString());
    rescale();
    update();
}

void NodeCanvas::set_nodes(const NodeTree &tree)
{
    m_tree = tree;
    m_hits = NodeHitIndex(m_tree.nodes());
    // Indices from the previous tree would point at other nodes, so hover and selection are
    // cleared.
    m_selected = -1;
    m_hovered = -1;
    update();
}

void NodeCanvas::set_selected_path(const QString &path)
{
    const int index = path.isEmpty() ? -1 : m_tree.index_of(path);
    // Selecting the node already selected repaints nothing.
    if (index == m_selected)
        return;
    // The old rectangle is repainted before the index changes and the new one after, so both areas
    // are refreshed.
    update_mark(m_selected);
    m_selected = index;
    update_mark(m_selected);
}

QString NodeCanvas::selected_path() const
{
    return m_selected >= 0 ? m_tree.at(m_selected).path : QString();
}

QString NodeCanvas::hovered_path() const
{
    return m_hovered >= 0 ? m_tree.at(m_hovered).path : QString();
}

void NodeCanvas::rescale()
{
    if (m_image.isNull()) {
        m_picture = QPixmap();
        m_picture_size = QSize();
        m_scale = 1.0;
        m_offset = QPoint();
        return;
    }
    // Never enlarges the picture. For example, a 1080 × 2400 image in a 420 × 620 label gives
    // min(400 / 1080, 600 / 2400, 1) = 0.25, a 270 × 600 picture, and an offset of (75, 10).
    m_scale = std::min({double(width() - MARGIN) / m_image.width(),
                        double(height() - MARGIN) / m_image.height(), 1.0});
    // A label smaller than the margin would give a negative or zero scale. The lower bound keeps
    // the divisions in node_at and screen_point finite.
    m_scale = std::max(m_scale, 1e-3);
    m_picture_size = QSize(std::max(1, qRound(m_image.width() * m_scale)),
                           std::max(1, qRound(m_image.height() * m_scale)));
    m_offset = QPoint((width() - m_picture_size.width()) / 2,
                      (height() - m_picture_size.height()) / 2);
    // Drawn at the screen's own density, so the picture stays sharp on high-density screens.
    const qreal ratio = devicePixelRatioF();
    const QSize device_size = (QSizeF(m_picture_size) * ratio).toSize();
    // When the device size already equals the image size, the image is used without rescaling.
    m_picture = QPixmap::fromImage(
        device_size == m_image.size()
            ? m_image
            : m_image.scaled(device_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_picture.setDevicePixelRatio(ratio);
}

QRect NodeCanvas::node_rect(int index) const
{
    if (index < 0 || index >= m_tree.size())
        return QRect();
    const NodeInfo &node = m_tree.at(index);
    if (!node.has_bounds || node.width <= 0 || node.height <= 0)
        return QRect();
    // Coordinates far off the canvas are cut back to just beyond it, where they still draw the
    // same and cannot overflow the painter.
    const double limit = 4.0 * std::max(width(), height()) + 100;
    auto coordinate = [limit](double v) { return int(std::clamp(v, -limit, limit)); };
    const int left = coordinate(m_offset.x() + node.x * m_scale);
    const int top = coordinate(m_offset.y() + node.y * m_scale);
    const int w = coordinate(node.width * m_scale);
    const int h = coordinate(node.height * m_scale);
    return QRect(left, top, w, h);
}

int NodeCanvas::node_at(QPointF canvas_point) const
{
    if (m_image.isNull() || m_tree.is_empty())
        return -1;
    // Undoes the offset and scale to test the point in image coordinates.
    return m_hits.hit((canvas_point - QPointF(m_offset)) / m_scale);
}

std::optional<QPoint> NodeCanvas::screen_point(QPointF canvas_point) const
{
    if (m_image.isNull())
        return std::nullopt;
    const QPointF at = (canvas_point - QPointF(m_offset)) / m_scale;
    // Flooring maps points just left of or above the picture to -1, so they fall outside it.
    const int x = int(std::floor(at.x())), y = int(std::floor(at.y()));
    if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height())
        return std::nullopt;
    return QPoint(x, y);
}

void NodeCanvas::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(m_offset, m_picture);
    if (m_tree.is_empty())
        return;
    auto mark = [&](int index, const QColor &pen, int pen_width) {
        const QRect rect = node_rect(index);
        if (rect.isEmpty())
            return;
        painter.setPen(QPen(pen, pen_width));
        painter.setBrush(fill_of(pen));
        painter.drawRect(rect);
    };
    // The hover mark is skipped on the selected node, and the selection is drawn last so it lies
    // on top.
    if (m_hovered >= 0 && m_hovered != m_selected)
        mark(m_hovered, HOVER_PEN, HOVER_WIDTH);
    if (m_selected >= 0)
        mark(m_selected, SELECTED_PEN, SELECTED_WIDTH);
}

void NodeCanvas::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    rescale();
}

void NodeCanvas::update_mark(int index)
{
    const QRect rect = node_rect(index);
    if (!rect.isEmpty())
        update(rect.adjusted(-SELECTED_WIDTH, -SELECTED_WIDTH, SELECTED_WIDTH, SELECTED_WIDTH));
}

void NodeCanvas::set_hovered(int index)
{
    if (index == m_hovered)
        return;
    update_mark(m_hovered);
    m_hovered = index;
    update_mark(m_hovered);
}

void NodeCanvas::mouseMoveEvent(QMouseEvent *event)
{
    QLabel::mouseMoveEvent(event);
    if (!m_image.isNull() && !m_tree.is_empty())
        set_hovered(node_at(event->position()));
    if (const std::optional<QPoint> point = screen_point(event->position())) {
        m_over_picture = true;
        // The pixel's alpha is masked off, leaving only its RGB value.
        Q_EMIT pointer_moved(*point, m_image.pixel(*point) & 0xFFFFFF);
    } else if (m_over_picture) {
        m_over_picture = false;
        Q_EMIT pointer_left();
    }
}

void NodeCanvas::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    // A Ctrl-click reports the image pixel and leaves the selection as it is.
    if (event->modifiers() & Qt::ControlModifier) {
        if (const std::optional<QPoint> point = screen_point(event->position()))
            Q_EMIT point_clicked(*point);
        return;
    }
    // A click selects whatever the last mouse move left hovered; a click off every node changes
    // nothing.
    if (m_hovered < 0)
        return;
    update_mark(m_selected);
    m_selected = m_hovered;
    update_mark(m_selected);
    Q_EMIT node_clicked(m_tree.at(m_selected).path);
}

void NodeCanvas::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    // Leaving the label clears the hover, and pointer_left is emitted only if the pointer was over
    // the picture.
    set_hovered(-1);
    if (m_over_picture) {
        m_over_picture = false;
        Q_EMIT pointer_left();
    }
}
