/*
 * Turns mouse, key, drag-and-drop and context-menu input into cursor moves, pans, rectangle
 * signals, picks and image replacements. A left press only records where and when it happened.
 * Moves go through handle_pointer_over, which updates the cursor and cross and decides whether the
 * press became a drag. The release then judges a click from that record, using the shared fields
 * m_left_pressed, m_moved, m_press_pos and m_press_tenths. m_panning switches moves to shifting
 * the offsets instead. Drops and pastes replace the image only after it decodes, through
 * replace_image.
 */
#include "ui/modules/color_picker/image_panel.h"

#include "core/view/view_transform.h"
#include "core/view/zoom_levels.h"
#include "ui/modules/color_picker/image_panel_pixels.h"
#include "ui/modules/dialogs/message_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>
#include <exception>

// The category is defined in image_panel.cpp and declared here so warnings from key handling share
// it.
Q_DECLARE_LOGGING_CATEGORY(lc_image_panel)

namespace {

// A press moved farther than this (Manhattan, screen pixels) is a drag.
constexpr double DRAG_DISTANCE = 3.0;
// A release must stay closer than this to the press, and come sooner, to count as a click.
constexpr double CLICK_DISTANCE = 5.0;
// Three tenths of a second, counted on the event timestamps.
constexpr qint64 CLICK_TENTHS = 3;

// Built once on first call and shared after that.
const QStringList &droppable_suffixes()
{
    static const QStringList suffixes{QStringLiteral(".png"),  QStringLiteral(".jpg"),
                                      QStringLiteral(".jpeg"), QStringLiteral(".bmp"),
                                      QStringLiteral(".gif"),  QStringLiteral(".webp")};
    return suffixes;
}

// Accepts only local files whose lower-cased path ends in a listed suffix, so "SHOT.PNG"
// qualifies. Contents are judged at drop time.
bool is_droppable(const QUrl &url)
{
    if (!url.isLocalFile()) {
        return false;
    }
    const QString path = url.toLocalFile().toLower();
    for (const QString &suffix : droppable_suffixes()) {
        if (path.endsWith(suffix)) {
            return true;
        }
    }
    return false;
}

double manhattan(const QPointF &a, const QPointF &b)
{
    // (0, 0) to (2, 2) gives 4, which is past DRAG_DISTANCE.
    return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y());
}

// Event times in tenths of a second; the events' own stamps keep the click test independent of
// how late the handler runs.
qint64 tenths(const QInputEvent *event)
{
    // Milliseconds are truncated. A press at 1099 ms is 10 and a release at 1300 ms is 13, a
    // difference of 3; a press at 1000 ms and a release at 1299 ms give 2.
    return static_cast<qint64>(event->timestamp() / 100);
}

QString hex_color(int rgb)
{
    // Alpha is masked off and the hex is padded to six digits: 0x1234 gives "0x001234".
    return QStringLiteral("0x%1").arg(rgb & 0xFFFFFF, 6, 16, QChar('0'));
}

} // namespace

// The system pointer is hidden over the image because the painted cross marks the pixel. The flag
// lets handle_pointer_over skip repeated setCursor calls.
void ImagePanel::set_blank_pointer(bool blank)
{
    m_blank_pointer = blank;
    setCursor(blank ? Qt::BlankCursor : Qt::ArrowCursor);
}

// Each move adds its distance from `at` to the saved offset instead of adding up steps, so the
// image stays locked to the pointer. The flag is cleared because the hand cursor is now shown, so
// the next hover blanks the pointer again.
void ImagePanel::start_pan(const QPointF &at)
{
    m_panning = true;
    m_pan_start = at;
    m_pan_start_offset = QPointF(m_state.offset_x, m_state.offset_y);
    m_blank_pointer = false;
    setCursor(Qt::ClosedHandCursor);
}

void ImagePanel::hide_cross()
{
    // mouse_left is sent once per hiding, not on every move off the image.
    if (!m_cross_shown) {
        return;
    }
    m_cross_shown = false;
    Q_EMIT mouse_left();
    update();
}

void ImagePanel::mousePressEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    // Without an image, the old press pixel is kept.
    if (event->button() == Qt::LeftButton) {
        m_left_pressed = true;
        m_press_tenths = tenths(event);
        m_press_pos = pos;
        m_moved = false;
        if (has_image()) {
            m_press_image_pos = map_to_image(pos);
        }
    } else if (event->button() == Qt::MiddleButton) {
        // The middle button pans at once, with no drag threshold. Right presses are only accepted;
        // the context menu arrives through customContextMenuRequested.
        start_pan(pos);
    }
    event->accept();
}

void ImagePanel::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    // While panning, the cursor, the cross and mouse_moved are left untouched.
    if (m_panning) {
        const QPointF offset = m_pan_start_offset + (pos - m_pan_start);
        m_state.offset_x = offset.x();
        m_state.offset_y = offset.y();
        update();
        return;
    }
    handle_pointer_over(pos, event->buttons(), event->modifiers());
}

void ImagePanel::handle_pointer_over(const QPointF &pos, Qt::MouseButtons buttons,
                                     Qt::KeyboardModifiers modifiers)
{
    // Off the image the arrow returns and the cross hides. The guard stops repeated moves from
    // setting the cursor again.
    const QPoint pixel = has_image() ? map_to_image(pos) : QPoint(-1, -1);
    if (!has_image() || !ViewTransform::contains(m_image.size(), pixel)) {
        if (m_blank_pointer) {
            set_blank_pointer(false);
        }
        hide_cross();
        return;
    }
    const QPoint old_cursor = m_cursor;
    const bool was_shown = m_cross_shown;
    if (!m_blank_pointer) {
        set_blank_pointer(true);
    }
    const int color = get_color_at(pixel.x(), pixel.y());
    m_cross_shown = true;
    m_cursor = pixel;
    // Also kept for the context menu, which copies the last hovered pixel even after keys move the
    // cursor.
    m_last_pos = pixel;
    m_last_color = color;

    // m_left_pressed ties the held button to a press made inside this panel.
    const bool left_held = buttons.testFlag(Qt::LeftButton) && m_left_pressed;
    // Once set, m_moved stays set until release, so returning near the press point does not turn
    // the drag back into a click.
    if (left_held && manhattan(pos, m_press_pos) > DRAG_DISTANCE) {
        m_moved = true;
    }
    // Shift drags the A-S rectangle and Ctrl, Alt or Meta the X-C one, both from the pixel under
    // the press to the current pixel. A plain drag becomes a pan anchored at the press position,
    // so the image catches up with the pointer, and later moves take the panning branch of
    // mouseMoveEvent.
    if (m_moved && left_held) {
        if (modifiers.testFlag(Qt::ShiftModifier)) {
            Q_EMIT rect_as_changed(m_press_image_pos.x(), m_press_image_pos.y(), pixel.x(),
                                   pixel.y());
        } else if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            Q_EMIT rect_xc_changed(m_press_image_pos.x(), m_press_image_pos.y(), pixel.x(),
                                   pixel.y());
        } else if (!m_panning) {
            start_pan(m_press_pos);
        }
    }
    Q_EMIT mouse_moved(pixel.x(), pixel.y(), color);
    // Only the two cross areas change on a plain move.
    if (was_shown) {
        update(cross_area(old_cursor));
    }
    update(cross_area(pixel));
}

void ImagePanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        if (m_panning) {
            m_panning = false;
            // Returns to the blank pointer; a later move off the image restores the arrow.
            set_blank_pointer(true);
        }
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // A plain left drag that turned into a pan also ends here.
    if (m_panning) {
        m_panning = false;
        set_blank_pointer(true);
    }
    // All four must hold: a press recorded here, no drag, a release under 5 pixels away and under
    // 3 tenths later. A press at (10, 10) and a release at (12, 11) 0.2 s later is a click; the
    // same release 0.4 s later is not.
    const bool is_click = m_left_pressed && !m_moved &&
                          manhattan(event->position(), m_press_pos) < CLICK_DISTANCE &&
                          tenths(event) - m_press_tenths < CLICK_TENTHS;
    // Cleared on every left release, click or not, so the next press starts fresh.
    m_moved = false;
    m_left_pressed = false;
    event->accept();
    if (!is_click) {
        return;
    }
    // Shift clears the A-S rectangle and Ctrl or Meta clears the X-C one. A plain click picks the
    // cursor pixel, which the last move set, not the release position.
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        Q_EMIT rect_as_cleared();
    } else if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) {
        Q_EMIT rect_xc_cleared();
    } else if (has_image() && ViewTransform::contains(m_image.size(), m_cursor)) {
        Q_EMIT mouse_clicked(m_cursor.x(), m_cursor.y(), get_color_at(m_cursor.x(), m_cursor.y()),
                             Qt::LeftButton);
    }
}

void ImagePanel::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is deliberately not a press: the first press's record
    // stays, and the release that follows is judged against it as a click.
    event->accept();
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_left_pressed = true;
    if (!has_image()) {
        return;
    }
    // Mapped from this event's position, so the pixel can differ from m_cursor.
    const QPoint pixel = map_to_image(event->position());
    if (ViewTransform::contains(m_image.size(), pixel)) {
        Q_EMIT mouse_double_clicked(pixel.x(), pixel.y(), get_color_at(pixel.x(), pixel.y()));
    }
}

void ImagePanel::wheelEvent(QWheelEvent *event)
{
    // Zooming is left to the buttons and keys; the parent may scroll.
    event->ignore();
}

void ImagePanel::enterEvent(QEnterEvent *event)
{
    // Taking focus on entry lets arrow and digit keys act without a click; leaving drops both
    // focus and the cross.
    setFocus(Qt::MouseFocusReason);
    ThemedWidget::enterEvent(event);
}

void ImagePanel::leaveEvent(QEvent *event)
{
    hide_cross();
    clearFocus();
    ThemedWidget::leaveEvent(event);
}

void ImagePanel::keyPressEvent(QKeyEvent *event)
{
    // Handled keys are accepted. Unhandled keys, and any key whose handling threw, go on to the
    // base class.
    try {
        if (handle_key(event)) {
            event->accept();
            return;
        }
    } catch (const std::exception &error) {
        qCWarning(lc_image_panel).noquote()
            << "[ImagePanel] keyPressEvent error: " + QString::fromUtf8(error.what());
    }
    ThemedWidget::keyPressEvent(event);
}

bool ImagePanel::handle_key(QKeyEvent *event)
{
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    // With Ctrl, each arrow press moves the cursor ten pixels instead of one.
    const int step = ctrl ? 10 : 1;
    switch (event->key()) {
    case Qt::Key_V:
        if (!ctrl) {
            return false;
        }
        if (const QClipboard *clipboard = QApplication::clipboard()) {
            const QImage pasted = clipboard->image();
            if (!pasted.isNull()) {
                // The pasted image no longer comes from the old file.
                replace_image(pasted, QString());
            }
        }
        // Ctrl+V is consumed even when the clipboard holds no image.
        return true;
    case Qt::Key_Up:
        move_cursor_by(0, -step);
        return true;
    case Qt::Key_Down:
        move_cursor_by(0, step);
        return true;
    case Qt::Key_Left:
        move_cursor_by(-step, 0);
        return true;
    case Qt::Key_Right:
        move_cursor_by(step, 0);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter picks like a left click, but only while the cross is shown over the image.
        if (has_image() && m_cross_shown) {
            Q_EMIT mouse_clicked(m_cursor.x(), m_cursor.y(),
                                 get_color_at(m_cursor.x(), m_cursor.y()), Qt::LeftButton);
        }
        return true;
    case Qt::Key_J:
        rotate_left();
        return true;
    case Qt::Key_K:
        rotate_right();
        return true;
    default:
        break;
    }
    // Shift with a digit is the keymap's "clear register", never a pick.
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9 && !shift && has_image() &&
        m_cross_shown) {
        const int digit = event->key() - Qt::Key_0;
        // Keys 1 to 9 give indexes 0 to 8, and key 0 gives 9.
        const int index = digit == 0 ? 9 : digit - 1;
        Q_EMIT number_key_pressed(index, m_cursor.x(), m_cursor.y(),
                                  get_color_at(m_cursor.x(), m_cursor.y()));
        return true;
    }
    return false;
}

void ImagePanel::dragEnterEvent(QDragEnterEvent *event)
{
    // Null mime data counts as no URLs, so the drag is ignored.
    const QList<QUrl> urls = event->mimeData() ? event->mimeData()->urls() : QList<QUrl>();
    for (const QUrl &url : urls) {
        if (is_droppable(url)) {
            // One droppable URL is enough to accept the whole drag.
            event->acceptProposedAction();
            return;
        }
    }
    event->ignore();
}

void ImagePanel::dragMoveEvent(QDragMoveEvent *event)
{
    // Accepts on every move; dragEnterEvent has already filtered the drag.
    event->acceptProposedAction();
}

void ImagePanel::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData() ? event->mimeData()->urls() : QList<QUrl>();
    for (const QUrl &url : urls) {
        // URLs are tried in order and the first local file that decodes wins; suffixes are not
        // consulted here.
        if (!url.isLocalFile()) {
            continue;
        }
        // Decoded before anything is replaced, so a file that fails leaves the shown image alone.
        const QString path = url.toLocalFile();
        const QImage decoded = read_image_file(path);
        if (decoded.isNull()) {
            continue;
        }
        replace_image(decoded, path);
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void ImagePanel::show_context_menu(const QPoint &pos)
{
    if (!has_image()) {
        return;
    }
    QMenu *menu = build_context_menu();
    // The menu deletes itself once closed, since popup() returns at once and nothing else keeps
    // the pointer.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(pos));
}

QMenu *ImagePanel::build_context_menu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("image_panel_menu"));
    menu->setStyleSheet(m_menu_style);
    // Coordinates and colour are captured by value here, so the actions copy what was under the
    // pointer when the menu opened, even if the pointer moves on.
    const int x = m_last_pos.x();
    const int y = m_last_pos.y();
    const QString xy = QStringLiteral("%1, %2").arg(x).arg(y);
    const QString color = hex_color(m_last_color);
    const auto copy_text = [](const QString &text) {
        if (QClipboard *clipboard = QApplication::clipboard()) {
            clipboard->setText(text);
        }
    };
    menu->addAction(QStringLiteral("复制坐标: (%1)").arg(xy), this, [=] { copy_text(xy); });
    menu->addAction(QStringLiteral("复制颜色: %1").arg(color), this, [=] { copy_text(color); });
    const QString all = xy + QStringLiteral(", ") + color;
    menu->addAction(QStringLiteral("复制全部: %1").arg(all), this, [=] { copy_text(all); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("复制图像到剪贴板"), this, [this] {
        if (QClipboard *clipboard = QApplication::clipboard()) {
            clipboard->setImage(m_image);
        }
    });
    menu->addAction(QStringLiteral("保存图像..."), this, [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("保存图像"), QString(),
            QStringLiteral("PNG (*.png);;JPEG (*.jpg);;所有文件 (*.*)"));
        // An empty path means the dialog was cancelled. Only a failed save shows a warning.
        if (!path.isEmpty() && !save_image(path)) {
            show_warning(this, QStringLiteral("保存图像"),
                         QStringLiteral("保存图像失败: %1").arg(path));
        }
    });
    menu->addSeparator();
    QMenu *zoom = menu->addMenu(QStringLiteral("缩放"));
    for (const double level : zoom_levels::SCALE_LEVELS) {
        // Labels are floored percentages, so 0.25 gives "25%". Each action calls apply_scale
        // directly, so choosing the current level still emits scale_changed.
        const QString label = QStringLiteral("%1%").arg(static_cast<int>(std::floor(level * 100)));
        zoom->addAction(label, this, [this, level] { apply_scale(level); });
    }
    // Also resets rotation and offsets, unlike the zoom levels above.
    menu->addAction(QStringLiteral("重置视图"), this, &ImagePanel::reset_view);
    return menu;
}
