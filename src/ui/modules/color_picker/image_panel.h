#pragma once

#include "core/view/image_state.h"
#include "data/pos_color.h"
#include "ui/base/themed_widget.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>

#include <optional>
#include <tuple>

class QMenu;
class ViewTransform;

// The canvas of one image tab: draws the image zoomed, turned and panned with the cursor cross,
// register markers, the A-S and X-C rectangles and an optional grid, and turns pointer and key
// input into signals carrying image pixels and their packed 0xRRGGBB colour. It keeps no picks:
// the owner pushes markers and rectangles back in.
class ImagePanel : public ThemedWidget
{
    Q_OBJECT

public:
    static constexpr int DEFAULT_GRID_SIZE = 16;
    static constexpr int MIN_GRID_SIZE = 4;
    static constexpr int MAX_GRID_SIZE = 64;

    explicit ImagePanel(QWidget *parent = nullptr);
    ~ImagePanel() override;

    // Input whose header fails the picker's checks (image_input_check) is refused like input
    // that does not decode: the image (and the path) are cleared and the answer is false.
    bool load_image(const QString &path);
    bool load_image_data(const QByteArray &bytes);
    // Takes a 32-bit RGB copy and resets the view without a signal.
    void set_image(const QImage &image);
    // Format by suffix; false without an image or when the write fails.
    bool save_image(const QString &path) const;

    QString file_path() const { return m_file_path; }
    // The file the image was saved to after it came from elsewhere (a device screenshot).
    void set_file_path(const QString &path) { m_file_path = path; }
    bool has_image() const { return !m_image.isNull(); }
    QImage image() const { return m_image; }
    QSize get_image_size() const;

    // Alpha masked off; 0 outside the image or without one.
    int get_color_at(int x, int y) const;
    std::tuple<int, int, int> get_color_rgb_at(int x, int y) const;
    PosColor get_pixel_at(int x, int y) const;
    QPoint get_cursor_pos() const { return m_cursor; }
    // Undefined while the cross is hidden.
    PosColor get_current_pos_color() const;
    bool is_cross_shown() const { return m_cross_shown; }
    // The pixel and colour last under the pointer, as the context menu copies them.
    std::tuple<int, int, int> get_last_position() const;

    ImageState view_state() const { return m_state; }
    double get_scale() const { return m_state.scale; }
    int get_rotation() const { return m_state.rotation; }
    QPointF get_offset() const { return {m_state.offset_x, m_state.offset_y}; }

    void set_scale(double scale);
    void zoom_in();
    void zoom_out();
    void zoom_reset();
    void reset_view();
    void zoom_fit();
    void zoom_100();
    void zoom_by(double factor);
    void rotate_left();
    void rotate_right();
    void center_on(int x, int y);

    void move_cursor_to(int x, int y);
    void move_cursor_by(int dx, int dy);

    void set_grid_visible(bool visible);
    bool toggle_grid();
    void set_grid_size(int size);
    bool grid_visible() const { return m_grid_visible; }
    int grid_size() const { return m_grid_size; }

    // The size x size square centred on (x, y); parts off the image are zero pixels. A null image
    // without an image or for a size below 1.
    QImage get_region(int x, int y, int size) const;

    void set_markers(const QList<PosColor> &markers);
    QList<PosColor> markers() const { return m_markers; }
    void set_as_rect(const std::optional<PosColor> &a, const std::optional<PosColor> &s, bool show);
    void set_xc_rect(const std::optional<PosColor> &x, const std::optional<PosColor> &c, bool show);
    bool as_rect_shown() const { return m_as.shown; }
    bool xc_rect_shown() const { return m_xc.shown; }

    // Widget point to image pixel under the current view (the pixel shown under the device pixel
    // holding the point); may lie off the image.
    QPoint map_to_image(const QPointF &widget_point) const;
    // Centre of image pixel (x, y) in widget coordinates.
    QPointF map_from_image(int x, int y) const;

Q_SIGNALS:
    void mouse_moved(int x, int y, int color);
    void mouse_clicked(int x, int y, int color, Qt::MouseButton button);
    void mouse_double_clicked(int x, int y, int color);
    void scale_changed(double scale);
    void rect_as_changed(int start_x, int start_y, int end_x, int end_y);
    void rect_xc_changed(int start_x, int start_y, int end_x, int end_y);
    void rect_as_cleared();
    void rect_xc_cleared();
    void mouse_left();
    void number_key_pressed(int index, int x, int y, int color);
    // The panel took another image by its own input: a paste (Ctrl+V) or a dropped file; the
    // file path tells which (empty for a paste).
    void image_replaced();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void on_theme_changed() override;

private:
    struct Corners
    {
        std::optional<PosColor> first;
        std::optional<PosColor> second;
        bool shown = false;
    };

    ViewTransform view_transform() const;
    // The file checked and decoded; a null image (and a warning) when refused or undecodable.
    static QImage read_image_file(const QString &path);
    // A new image from the panel's own input, announced by image_replaced.
    void replace_image(const QImage &image, const QString &path);
    void adopt_image(const QImage &decoded);
    void clear_image();
    void reset_state(bool announce);
    void apply_scale(double scale);

    void hide_cross();
    void set_blank_pointer(bool blank);
    void start_pan(const QPointF &at);
    void handle_pointer_over(const QPointF &pos, Qt::MouseButtons buttons,
                             Qt::KeyboardModifiers modifiers);
    bool handle_key(QKeyEvent *event);
    void show_context_menu(const QPoint &pos);
    QMenu *build_context_menu();

    // Widget area the cursor cross of image pixel `pixel` covers.
    QRect cross_area(const QPoint &pixel) const;
    // Pen width in screen pixels for a line meant as `image_pixels` wide when zoomed out; capped
    // there so zooming in never lets the lines hide the pixels they mark.
    qreal line_width(int image_pixels) const;

    void paint_resampled(QPainter &painter, const ViewTransform &view, const QRect &dirty,
                         qreal dpr) const;
    void paint_grid(QPainter &painter, const QRect &visible) const;
    void paint_rect(QPainter &painter, const Corners &corners, const QColor &color) const;
    void paint_markers(QPainter &painter, const QRect &visible) const;
    void paint_cursor(QPainter &painter) const;

    QImage m_image;
    QString m_file_path;
    ImageState m_state;

    QPoint m_cursor{0, 0};
    bool m_cross_shown = false;
    QPoint m_last_pos{0, 0};
    int m_last_color = 0;

    QList<PosColor> m_markers;
    Corners m_as;
    Corners m_xc;
    bool m_grid_visible = false;
    int m_grid_size = DEFAULT_GRID_SIZE;

    bool m_panning = false;
    QPointF m_pan_start;
    QPointF m_pan_start_offset;

    qint64 m_press_tenths = 0;
    QPointF m_press_pos;
    bool m_moved = false;
    QPoint m_press_image_pos{0, 0};
    bool m_left_pressed = false;
    bool m_blank_pointer = false;

    // Theme colours, taken on theme changes so painting reads no settings.
    QColor m_bg_primary;
    QColor m_fg_secondary;
    QString m_menu_style;
};
