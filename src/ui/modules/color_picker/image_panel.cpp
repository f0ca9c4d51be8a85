/*
 * Loads, holds and views the image of one panel. Files and byte data are screened by
 * image_input_check before anything is decoded. A successful load goes through adopt_image, which
 * keeps the cursor only if it still lies on the new image, and then reset_state, which restores
 * the default view and announces the scale. The rest sets view state, cursor, grid, markers and
 * rectangles, and each setter ends with update() so the next paint shows the change. Colours come
 * back as packed 0xRRGGBB integers, and view_transform() rebuilds the widget-to-image mapping from
 * the current state on every call.
 */
#include "ui/modules/color_picker/image_panel.h"

#include "core/view/view_transform.h"
#include "core/view/zoom_levels.h"
#include "core/image_ops/image_input_check.h"
#include "ui/modules/color_picker/image_panel_pixels.h"
#include "ui/skin/skin_manager.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QSaveFile>

#include <algorithm>
#include <climits>

// Defined here and declared again in the input file, so both files log under one category.
Q_LOGGING_CATEGORY(lc_image_panel, "qrv.picker.panel")

namespace {

// Decodes bytes that were already screened. A null result means the decoder failed, and the
// warning names `what` (a path or a generic label) with the reader's error.
QImage decode(const QByteArray &bytes, const QString &what)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull()) {
        qCWarning(lc_image_panel).noquote()
            << "cannot decode" << what << ":" << reader.errorString();
    }
    return image;
}

// The header is checked before anything is decoded, so input that lies about its size or is cut
// short is refused without allocating for it.
QImage read_checked_bytes(const QByteArray &bytes)
{
    const QString why = image_input_check::check_bytes(bytes);
    if (!why.isEmpty()) {
        qCWarning(lc_image_panel).noquote() << "refusing image data:" << why;
        return {};
    }
    return decode(bytes, QStringLiteral("image data"));
}

} // namespace

// Reading and screening happen in one call, which also caps how much is read. Only bytes that pass
// are handed to decode.
QImage ImagePanel::read_image_file(const QString &path)
{
    QByteArray bytes;
    const QString why = image_input_check::read_file(path, bytes);
    if (!why.isEmpty()) {
        qCWarning(lc_image_panel).noquote() << "refusing" << path << ":" << why;
        return {};
    }
    return decode(bytes, path);
}

// Strong focus and mouse tracking let keys and bare pointer moves reach the panel without a button
// held. Right clicks arrive as customContextMenuRequested. on_theme_changed runs last so the
// cached colours and menu style exist before the first paint.
ImagePanel::ImagePanel(QWidget *parent) : ThemedWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Every paint fills its whole area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(::get_size(QStringLiteral("panel_min_width")),
                   ::get_size(QStringLiteral("panel_min_height")));
    connect(this, &QWidget::customContextMenuRequested, this, &ImagePanel::show_context_menu);
    on_theme_changed();
}

ImagePanel::~ImagePanel() = default;

// On failure the old image and path are dropped rather than kept. On success the path is stored
// after the pixels, and reset_state(true) emits scale_changed with the default scale.
bool ImagePanel::load_image(const QString &path)
{
    const QImage decoded = read_image_file(path);
    if (decoded.isNull()) {
        clear_image();
        m_file_path.clear();
        update();
        return false;
    }
    adopt_image(image_panel_pixels::to_readable(decoded));
    m_file_path = path;
    reset_state(true);
    update();
    return true;
}

// Bytes have no file, so a successful load clears the stored path.
bool ImagePanel::load_image_data(const QByteArray &bytes)
{
    const QImage decoded = read_checked_bytes(bytes);
    if (decoded.isNull()) {
        clear_image();
        update();
        return false;
    }
    adopt_image(image_panel_pixels::to_readable(decoded));
    m_file_path.clear();
    reset_state(true);
    update();
    return true;
}

void ImagePanel::set_image(const QImage &image)
{
    adopt_image(image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32));
    reset_state(false);
    update();
}

bool ImagePanel::save_image(const QString &path) const
{
    if (m_image.isNull() || path.isEmpty()) {
        return false;
    }
    // Written beside the target and renamed over it, so a failed write never leaves half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lc_image_panel).noquote() << "cannot write" << path << ":" << file.errorString();
        return false;
    }
    // The format comes from the lower-cased suffix, so "shot.PNG" is written as "png".
    QImageWriter writer(&file, QFileInfo(path).suffix().toLower().toLatin1());
    if (!writer.write(m_image)) {
        qCWarning(lc_image_panel).noquote()
            << "cannot encode" << path << ":" << writer.errorString();
        // Discards the temporary file, so commit is never reached after a failed encode.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Pixels and path are set and the view reset before image_replaced is emitted, so receivers
// reading file_path() or the scale see the new image's values.
void ImagePanel::replace_image(const QImage &image, const QString &path)
{
    adopt_image(image_panel_pixels::to_readable(image));
    m_file_path = path;
    reset_state(true);
    update();
    Q_EMIT image_replaced();
}

// m_image is assigned first because the cursor test reads its size. A cursor at (150, 40) survives
// a new 200 x 100 image, but for a 100 x 100 one it goes to (0, 0) and the cross is hidden.
void ImagePanel::adopt_image(const QImage &decoded)
{
    m_image = decoded;
    if (!ViewTransform::contains(get_image_size(), m_cursor)) {
        m_cursor = QPoint(0, 0);
        m_cross_shown = false;
    }
}

void ImagePanel::clear_image()
{
    m_image = QImage();
    m_cross_shown = false;
    m_panning = false;
}

// With announce false the scale still returns to the default, but no scale_changed is sent. Any
// pan in progress ends, because its start offset belongs to the old view.
void ImagePanel::reset_state(bool announce)
{
    m_state = ImageState();
    m_panning = false;
    if (announce) {
        Q_EMIT scale_changed(m_state.scale);
    }
}

QSize ImagePanel::get_image_size() const
{
    return m_image.isNull() ? QSize(0, 0) : m_image.size();
}

// A black pixel and a point off the image both give 0, so callers that must tell them apart check
// the bounds themselves.
int ImagePanel::get_color_at(int x, int y) const
{
    if (!image_panel_pixels::on_image(m_image, x, y)) {
        return 0;
    }
    return image_panel_pixels::rgb_at(m_image, x, y);
}

// Unpacks the 0xRRGGBB value: 0x12AB34 gives (18, 171, 52).
std::tuple<int, int, int> ImagePanel::get_color_rgb_at(int x, int y) const
{
    const int c = get_color_at(x, y);
    return {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF};
}

PosColor ImagePanel::get_pixel_at(int x, int y) const
{
    return PosColor::from_xy_rgb(x, y, get_color_at(x, y));
}

PosColor ImagePanel::get_current_pos_color() const
{
    if (!m_cross_shown) {
        return PosColor::undefined();
    }
    return get_pixel_at(m_cursor.x(), m_cursor.y());
}

// Returns what the last pointer move over the image stored. Keys move m_cursor but leave this
// untouched.
std::tuple<int, int, int> ImagePanel::get_last_position() const
{
    return {m_last_pos.x(), m_last_pos.y(), m_last_color};
}

// Built anew from the state, widget size, image size and device pixel ratio, so resizes and zooms
// need no cached mapping refreshed.
ViewTransform ImagePanel::view_transform() const
{
    return ViewTransform(m_state, QSizeF(size()), get_image_size(), devicePixelRatioF());
}

QPoint ImagePanel::map_to_image(const QPointF &widget_point) const
{
    return view_transform().pixel_under(widget_point, devicePixelRatioF());
}

QPointF ImagePanel::map_from_image(int x, int y) const
{
    // The 0.5 shifts to the pixel's centre: pixel (3, 4) maps from image point (3.5, 4.5).
    return view_transform().image_to_widget(QPointF(x + 0.5, y + 0.5));
}

// Unlike set_scale, this always emits scale_changed and repaints, even when the clamped value
// equals the current one.
void ImagePanel::apply_scale(double scale)
{
    m_state.scale = zoom_levels::clamp_scale(scale);
    Q_EMIT scale_changed(m_state.scale);
    update();
}

void ImagePanel::set_scale(double scale)
{
    // Compares after clamping, so asking for more than the limit while already at it sends no
    // signal.
    const double clamped = zoom_levels::clamp_scale(scale);
    if (clamped != m_state.scale) {
        apply_scale(clamped);
    }
}

void ImagePanel::zoom_in()
{
    apply_scale(zoom_levels::step_in(m_state.scale));
}

void ImagePanel::zoom_out()
{
    apply_scale(zoom_levels::step_out(m_state.scale));
}

// Offsets are zeroed before apply_scale so its single update() draws both changes.
void ImagePanel::zoom_reset()
{
    m_state.offset_x = 0.0;
    m_state.offset_y = 0.0;
    apply_scale(1.0);
}

void ImagePanel::reset_view()
{
    m_state.rotation = 0;
    zoom_reset();
}

// Goes through set_scale, so an image already at its fit scale emits nothing.
void ImagePanel::zoom_fit()
{
    if (has_image()) {
        set_scale(zoom_levels::fit_scale(QSizeF(size()), m_image.size()));
    }
}

void ImagePanel::zoom_100()
{
    set_scale(1.0);
}

// Relative to the current scale: 2.0 with factor 1.5 asks for 3.0 before clamping.
void ImagePanel::zoom_by(double factor)
{
    set_scale(m_state.scale * factor);
}

void ImagePanel::rotate_left()
{
    // Adding 270 rather than subtracting 90 keeps the value in 0..359: 0 becomes 270 and 90
    // becomes 0.
    m_state.rotation = (m_state.rotation + 270) % 360;
    update();
}

void ImagePanel::rotate_right()
{
    m_state.rotation = (m_state.rotation + 90) % 360;
    update();
}

void ImagePanel::center_on(int x, int y)
{
    if (!has_image()) {
        return;
    }
    // The new offsets are computed by ViewTransform from the current scale and rotation, and they
    // replace the old ones outright.
    const QPointF offsets = ViewTransform::centring_offsets(m_state, m_image.size(), x, y);
    m_state.offset_x = offsets.x();
    m_state.offset_y = offsets.y();
    update();
}

void ImagePanel::move_cursor_to(int x, int y)
{
    if (!has_image()) {
        return;
    }
    // A non-null image has at least one row and column, so the bounds are well defined. On a
    // 100-pixel-wide image, x = -5 gives 0 and x = 250 gives 99. mouse_moved is sent even when the
    // clamped point is unchanged.
    m_cursor =
        QPoint(std::clamp(x, 0, m_image.width() - 1), std::clamp(y, 0, m_image.height() - 1));
    Q_EMIT mouse_moved(m_cursor.x(), m_cursor.y(), get_color_at(m_cursor.x(), m_cursor.y()));
    update();
}

void ImagePanel::move_cursor_by(int dx, int dy)
{
    // Saturating, so a far-out cursor plus an offset cannot overflow before the clamp.
    const auto add = [](int a, int b) {
        // INT_MAX plus 10 saturates at INT_MAX, which move_cursor_to then clamps to the last
        // column.
        const qint64 sum = static_cast<qint64>(a) + b;
        return static_cast<int>(std::clamp<qint64>(sum, INT_MIN, INT_MAX));
    };
    move_cursor_to(add(m_cursor.x(), dx), add(m_cursor.y(), dy));
}

void ImagePanel::set_grid_visible(bool visible)
{
    m_grid_visible = visible;
    update();
}

bool ImagePanel::toggle_grid()
{
    set_grid_visible(!m_grid_visible);
    return m_grid_visible;
}

void ImagePanel::set_grid_size(int size)
{
    // Out-of-range sizes are pinned: 2 becomes 4 and 100 becomes 64.
    m_grid_size = std::clamp(size, MIN_GRID_SIZE, MAX_GRID_SIZE);
    update();
}

QImage ImagePanel::get_region(int x, int y, int size) const
{
    if (!has_image() || size < 1) {
        return {};
    }
    // copy() fills the parts beyond the image with zero pixels. Squares beyond the largest image
    // the picker opens (64 Mpx) are refused up front rather than left to the allocator.
    if (static_cast<qint64>(size) * size > 64LL * 1024 * 1024) {
        // 64 x 1024 x 1024 is 67,108,864, so a size of 8192 passes and 8193 is refused.
        return {};
    }
    // Integer halving puts the centre right of middle for even sizes. With x = 5, size 4 spans
    // columns 3 to 6 and size 3 spans columns 4 to 6.
    const qint64 left = static_cast<qint64>(x) - size / 2;
    const qint64 top = static_cast<qint64>(y) - size / 2;
    // Checked in 64 bits so the left, top and far edges of the QRect all fit in int.
    if (left < INT_MIN || top < INT_MIN || left + size > INT_MAX || top + size > INT_MAX) {
        return {};
    }
    return m_image.copy(QRect(static_cast<int>(left), static_cast<int>(top), size, size));
}

void ImagePanel::set_markers(const QList<PosColor> &markers)
{
    // The panel only draws what it is given; it never adds or removes markers itself.
    m_markers = markers;
    update();
}

void ImagePanel::set_as_rect(const std::optional<PosColor> &a, const std::optional<PosColor> &s,
                             bool show)
{
    m_as = Corners{a, s, show};
    update();
}

void ImagePanel::set_xc_rect(const std::optional<PosColor> &x, const std::optional<PosColor> &c,
                             bool show)
{
    m_xc = Corners{x, c, show};
    update();
}

void ImagePanel::on_theme_changed()
{
    // Colours are cached here so painting reads no skin settings. %3 is used twice, giving the
    // border colour to both the menu frame and its separators.
    m_bg_primary = ::get_qcolor(QStringLiteral("bg_primary"));
    m_fg_secondary = ::get_qcolor(QStringLiteral("fg_secondary"));
    m_menu_style =
        QStringLiteral("QMenu { background-color: %1; color: %2; border: 1px solid %3; }"
                       "QMenu::item:selected { background-color: %4; }"
                       "QMenu::separator { height: 1px; background: %3; }")
            .arg(::get_color(QStringLiteral("bg_secondary")),
                 ::get_color(QStringLiteral("fg_primary")), ::get_color(QStringLiteral("border")),
                 ::get_color(QStringLiteral("bg_hover")));
    update();
}
