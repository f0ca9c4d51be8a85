// The widget side of the picker facade: what scripts and the keymap reach through the window.
#include "ui/window/picker_coordinator.h"

#include "core/app_log.h"
#include "ui/modules/color_picker/color_picker_module.h"
#include "ui/modules/color_picker/color_section.h"
#include "ui/modules/color_picker/image_panel.h"
#include "ui/modules/dialogs/message_dialogs.h"
#include "ui/skin/styles.h"
#include "ui/statusbar/main_status_bar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>

// A panel is not enough: it must also hold an image, so an empty tab counts as no image.
bool PickerCoordinator::has_image_panel() const
{
    const ImagePanel *panel = get_current_image_panel();
    return panel && panel->has_image();
}

// These getters fall back to neutral values when no panel is current: an empty QImage, the point
// (0,0), a default PosColor, or a scale of 1.0.
QImage PickerCoordinator::current_image() const
{
    const ImagePanel *panel = get_current_image_panel();
    return panel ? panel->image() : QImage();
}

QPoint PickerCoordinator::getCurrentXY() const
{
    const ImagePanel *panel = get_current_image_panel();
    return panel ? panel->get_cursor_pos() : QPoint(0, 0);
}

PosColor PickerCoordinator::getCurrentPos() const
{
    const ImagePanel *panel = get_current_image_panel();
    return panel ? panel->get_current_pos_color() : PosColor();
}

// Setters do nothing when no panel is current, so scripts may call them before any image is open.
void PickerCoordinator::move_cursor_to(int x, int y)
{
    if (ImagePanel *panel = get_current_image_panel())
        panel->move_cursor_to(x, y);
}

void PickerCoordinator::center_view_on(int x, int y)
{
    if (ImagePanel *panel = get_current_image_panel())
        panel->center_on(x, y);
}

double PickerCoordinator::image_scale() const
{
    const ImagePanel *panel = get_current_image_panel();
    return panel ? panel->get_scale() : 1.0;
}

void PickerCoordinator::set_image_scale(double scale)
{
    if (ImagePanel *panel = get_current_image_panel())
        panel->set_scale(scale);
}

// The result is the panel's top-left corner in screen coordinates; nullopt means there is no
// panel, which keeps it distinct from a corner at (0,0).
std::optional<QPoint> PickerCoordinator::getImagePanelOffset() const
{
    const ImagePanel *panel = get_current_image_panel();
    if (!panel)
        return std::nullopt;
    return panel->mapToGlobal(QPoint(0, 0));
}

// Only a successful load is logged as opened and asks for the picker page; on failure the page
// stays where it is and only the error is logged.
bool PickerCoordinator::open_image(const QString &path)
{
    if (!m_module->load_image(path)) {
        log(LogLevel::Error, QStringLiteral("无法打开图像: %1").arg(path));
        return false;
    }
    log(LogLevel::Info, QStringLiteral("打开图像: %1").arg(path));
    Q_EMIT picker_page_requested();
    return true;
}

bool PickerCoordinator::load_image_data(const QByteArray &data)
{
    return m_module->load_image_data(data);
}

bool PickerCoordinator::reload_pasteboard()
{
    return m_module->open_clipboard_image();
}

// The log line is written only when the module reports that the rotation took place.
void PickerCoordinator::viewRotateLeft()
{
    if (m_module->rotate_left())
        log(LogLevel::Info, QStringLiteral("图片向左旋转 90°"));
}

void PickerCoordinator::viewRotateRight()
{
    if (m_module->rotate_right())
        log(LogLevel::Info, QStringLiteral("图片向右旋转 90°"));
}

void PickerCoordinator::closeCurrentImageTab()
{
    m_module->close_current_image_tab();
}

// The editor groups attach here once the editor side exists; with none there is nothing to close.
void PickerCoordinator::closeCurrentEditorTab() {}

void PickerCoordinator::clear_results()
{
    m_section->clear_results_table();
}

void PickerCoordinator::show_results(const QStringList &texts)
{
    m_section->set_results_table(texts);
}

// m_refreshing is true only while the section updates the mark, so anything the update triggers
// synchronously can see that the change came from a refresh and not from a click.
void PickerCoordinator::show_mark_button(int store_index, bool on)
{
    m_refreshing = true;
    m_section->set_register_mark(store_index, on);
    m_refreshing = false;
}

// Only the low 24 bits are kept, so the top byte is dropped: 0xFF336699 paints 0x336699 at full
// opacity. A nullopt clears the label rather than painting black.
void PickerCoordinator::show_color_label(int store_index, std::optional<int> rgb)
{
    if (rgb)
        m_section->set_register_label_color(store_index, QColor::fromRgb(QRgb(*rgb & 0xFFFFFF)));
    else
        m_section->clear_register_label_color(store_index);
}

void PickerCoordinator::setExtraPosColorsRegisterText(int extra_pos, const QString &text)
{
    m_section->set_extra_register_text(extra_pos, text);
}

QString PickerCoordinator::getExtraPosColorsRegisterText(int extra_pos) const
{
    return m_section->get_extra_register_text(extra_pos);
}

// Unlike show_status_message, the tip always goes through set_status with a timeout of 0 rather
// than through show_message with the caller's timeout.
void PickerCoordinator::setImageStatusTips(const QString &text)
{
    m_status_bar->set_status(text, 0);
}

void PickerCoordinator::show_status_message(const QString &text, int timeout_ms)
{
    m_status_bar->show_message(text, timeout_ms);
}

// A null clipboard is tolerated: writing then does nothing, and reading gives an empty string.
void PickerCoordinator::writePasteboard(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QString PickerCoordinator::readPasteboard() const
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

void PickerCoordinator::log(LogLevel level, const QString &text)
{
    app_log(level, text);
}

// Question has no box of its own and is shown as information; the switch has no default, so a
// value outside these four kinds shows nothing.
void PickerCoordinator::show_message_box(MessageKind kind, const QString &title,
                                         const QString &text)
{
    switch (kind) {
    case MessageKind::Warning:
        show_warning(m_window, title, text);
        break;
    case MessageKind::Critical:
        show_error(m_window, title, text);
        break;
    case MessageKind::Information:
    case MessageKind::Question:
        show_info(m_window, title, text);
        break;
    }
}

// No is the default button, so Enter declines; any answer except Yes, Escape included, returns
// false.
bool PickerCoordinator::show_confirm(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    m_window);
    box.setDefaultButton(QMessageBox::No);
    apply_messagebox_style(&box);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> PickerCoordinator::show_input(const QString &title, const QString &text,
                                                     const QString &def)
{
    return ask_text(m_window, title, text, def);
}

void PickerCoordinator::show_image_box(const QString &title, const QImage &image)
{
    QMessageBox box(m_window);
    box.setWindowTitle(title);
    // A null image gives a titled box with no picture. As an example of the scaling, a 1600×900
    // image is shown at 800×450 with its aspect ratio kept, while one of 800×600 or smaller is
    // shown unscaled.
    if (!image.isNull()) {
        // Large images are shown scaled down so the box still fits on the screen.
        box.setIconPixmap(QPixmap::fromImage(image.width() > 800 || image.height() > 600
                                                 ? image.scaled(800, 600, Qt::KeepAspectRatio)
                                                 : image));
    }
    apply_messagebox_style(&box);
    box.exec();
}
