/*
 * Shows the pointer pixel, its colour, the scale and the image size on one line, or a collapsed
 * handle, as two pages of a stacked layout. update_info and update_scale store their numbers and
 * rewrite the labels. refresh_size_labels and set_status both write the size label, so a status
 * message stays until the next size refresh or reset. Every text change and every resize of the
 * expanded bar runs fit_fields, which hides the optional fields that would not fit. Theme changes
 * reapply the bar's own sheet first, then the handle's sheet and the status colour.
 */
#include "ui/modules/color_picker/image_status_bar.h"

#include "ui/modules/color_picker/color_text.h"
#include "ui/skin/skin_manager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedLayout>

#include <algorithm>

#include <cmath>

namespace {

// Gap between neighbouring fields in the expanded line. fit_fields charges the same gap for each
// field, so its sums match the layout's.
constexpr int FIELD_SPACING = 20;

} // namespace

ImageStatusBar::ImageStatusBar(QWidget *parent) : ThemedWidget(parent)
{
    setObjectName(QStringLiteral("ImageStatusBar"));
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("点击展开/折叠"));
    // The bar's own sheet goes on before its pages exist: the stack polishes the first page as
    // soon as it is added, and a sheet set after that would restyle the page once more.
    apply_own_style();

    m_stack = new QStackedLayout(this);

    m_line = new QWidget(this);
    auto *line = new QHBoxLayout(m_line);
    line->setContentsMargins(10, 6, 10, 6);
    line->setSpacing(FIELD_SPACING);
    m_xy = new QLabel(m_line);
    m_color = new QLabel(m_line);
    m_rgb = new QLabel(m_line);
    m_percent = new QLabel(m_line);
    m_size = new QLabel(m_line);
    // Plain text, so a status message is never read as rich-text markup.
    for (QLabel *label : {m_xy, m_color, m_rgb, m_percent, m_size})
        label->setTextFormat(Qt::PlainText);
    line->addWidget(m_xy);
    line->addWidget(m_color);
    line->addWidget(m_rgb);
    // The stretch holds XY, colour and RGB at the left and pushes percent and size to the right
    // end.
    line->addStretch(1);
    line->addWidget(m_percent);
    line->addWidget(m_size);

    m_collapsed_page = new QWidget(this);
    auto *handle = new QHBoxLayout(m_collapsed_page);
    handle->setContentsMargins(0, 2, 0, 2);
    m_handle = new QLabel(QStringLiteral("━━━ ▲ ━━━"), m_collapsed_page);
    m_handle->setAlignment(Qt::AlignCenter);
    handle->addWidget(m_handle);

    m_stack->addWidget(m_line);
    m_stack->addWidget(m_collapsed_page);
    // apply_child_styles needs m_handle, so it runs only after the handle exists. reset then fills
    // every label, and update_form picks the page and the fixed height.
    apply_child_styles();
    reset();
    update_form();
}

void ImageStatusBar::reset()
{
    // The size is zeroed here because update_info ignores zero sizes; this way refresh_size_labels
    // shows "-".
    m_width = 0;
    m_height = 0;
    m_scale = 1.0;
    update_info(0, 0, 0, 0, 0);
    refresh_size_labels();
    // Only a bar that has shown a status drops the label's sheet, so a plain reset does not
    // restyle it.
    if (m_status_set) {
        m_status_set = false;
        m_status_error = false;
        m_size->setStyleSheet(QString());
    }
}

void ImageStatusBar::update_info(int x, int y, int rgb, int width, int height)
{
    m_x = x;
    m_y = y;
    // Alpha and any higher bits are dropped: 0xFF123456 becomes 0x123456, so the channels read 18,
    // 52, 86.
    m_rgb_value = rgb & 0xFFFFFF;
    const QString xy = QStringLiteral("XY: (%1, %2)").arg(x).arg(y);
    const QString colour = QStringLiteral("color: ") + color_text::hex(m_rgb_value);
    const QString channels = QStringLiteral("RGB: (%1, %2, %3)")
                                 .arg((m_rgb_value >> 16) & 0xFF)
                                 .arg((m_rgb_value >> 8) & 0xFF)
                                 .arg(m_rgb_value & 0xFF);
    m_xy->setText(xy);
    m_color->setText(colour);
    m_rgb->setText(channels);
    // A zero or negative size keeps the last known size, so a call with 0, 0 changes only the
    // pointer fields.
    if (width > 0 && height > 0) {
        m_width = width;
        m_height = height;
        refresh_size_labels();
    }
}

void ImageStatusBar::update_scale(double scale)
{
    m_scale = scale;
    refresh_size_labels();
}

void ImageStatusBar::refresh_size_labels()
{
    // The percent is rounded down: a scale of 0.333 shows 33%, and 1.5 shows 150%.
    const double scaled = std::floor(m_scale * 100.0);
    // A NaN or infinite scale shows 0%. The clamp keeps huge values inside int range before the
    // cast.
    const int p = std::isfinite(scaled) ? static_cast<int>(std::clamp(scaled, -1e9, 1e9)) : 0;
    const QString percent = QStringLiteral("%1%").arg(p);
    if (m_width > 0)
        m_size->setText(QStringLiteral("%1 x %2").arg(m_width).arg(m_height));
    else
        m_size->setText(QStringLiteral("-"));
    m_percent->setText(percent);
    fit_fields();
}

void ImageStatusBar::set_status(const QString &message, bool error)
{
    // The message takes the size field's place, and fit_fields then measures this text as that
    // field's width.
    m_size->setText(message);
    m_status_set = true;
    m_status_error = error;
    apply_status_colour();
    fit_fields();
}

void ImageStatusBar::set_collapsed(bool collapsed)
{
    m_collapsed = collapsed;
    update_form();
}

void ImageStatusBar::update_form()
{
    // The collapsed page skips fit_fields. The fields are fitted again when update_form shows the
    // line page.
    if (m_collapsed) {
        m_stack->setCurrentWidget(m_collapsed_page);
        setFixedHeight(COLLAPSED_HEIGHT);
        return;
    }
    m_stack->setCurrentWidget(m_line);
    setFixedHeight(EXPANDED_HEIGHT);
    fit_fields();
}

void ImageStatusBar::fit_fields()
{
    // Measured on the widest texts the pointer fields take, so that moving the pointer never
    // makes a field come and go.
    m_xy->ensurePolished();
    // The metrics are read after polishing, so they use the font that the style sheet gives the
    // labels.
    const QFontMetrics metrics(m_xy->font());
    const auto width_of = [&metrics](const QString &text) {
        return metrics.horizontalAdvance(text);
    };
    const QMargins margins = m_line->layout()->contentsMargins();
    // XY and colour always stay, so their widths come off first. The room may go negative, which
    // then hides every optional field.
    int room = width() - margins.left() - margins.right();
    room -= width_of(QStringLiteral("XY: (99999, 99999)")) + FIELD_SPACING;
    room -= width_of(QStringLiteral("color: 0x000000"));
    // The fields that may go, most useful first: each needs its width and a gap.
    struct Optional
    {
        QLabel *label;
        int width;
    };
    const Optional optional[] = {
        {m_size, width_of(m_size->text())},
        {m_percent, width_of(QStringLiteral("9999%"))},
        {m_rgb, width_of(QStringLiteral("RGB: (255, 255, 255)"))},
    };
    for (const Optional &field : optional) {
        const int need = field.width + FIELD_SPACING;
        // Each field is tried in turn, and a field that fails does not stop a smaller later one.
        // Example: with 150 left and a 120-wide size, the size takes 140 and leaves 10, which
        // hides both percent and RGB.
        const bool fits = need <= room;
        if (fits)
            room -= need;
        field.label->setVisible(fits);
    }
}

void ImageStatusBar::mousePressEvent(QMouseEvent *event)
{
    // A press anywhere on the bar toggles it. Accepting the event keeps the press from reaching
    // the parent.
    set_collapsed(!m_collapsed);
    event->accept();
}

void ImageStatusBar::resizeEvent(QResizeEvent *event)
{
    ThemedWidget::resizeEvent(event);
    // Only the expanded line depends on the width; a collapsed bar has nothing to refit.
    if (!m_collapsed)
        update_form();
}

void ImageStatusBar::on_theme_changed()
{
    apply_style();
}

void ImageStatusBar::apply_style()
{
    apply_own_style();
    apply_child_styles();
}

void ImageStatusBar::apply_own_style()
{
    // Colours come from the current theme by key. The QLabel rule sets the shared monospace font
    // that fit_fields measures.
    setStyleSheet(
        QStringLiteral("#ImageStatusBar { background-color: %1; border-top: 1px solid %2; }"
                       "#ImageStatusBar QLabel { background: transparent; color: %3;"
                       " font-family: Menlo, Monaco, Consolas, 'Courier New'; font-size: 11px; }")
            .arg(get_color(QStringLiteral("bg_secondary")), get_color(QStringLiteral("separator")),
                 get_color(QStringLiteral("fg_primary"))));
}

void ImageStatusBar::apply_child_styles()
{
    m_handle->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 10px; }")
                                .arg(get_color(QStringLiteral("fg_secondary"))));
    apply_status_colour();
}

void ImageStatusBar::apply_status_colour()
{
    // Without a status the size label has no sheet of its own and takes the bar's label colour.
    if (!m_status_set)
        return;
    const QString style = QStringLiteral("QLabel { color: %1; }")
                              .arg(get_color(m_status_error ? QStringLiteral("status_error")
                                                            : QStringLiteral("fg_primary")));
    m_size->setStyleSheet(style);
}
