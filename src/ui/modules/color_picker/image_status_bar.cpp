#include "ui/modules/color_picker/image_status_bar.h"

#include "ui/modules/color_picker/color_text.h"
#include "ui/skin/skin_manager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

#include <cmath>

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

    m_wide = new QWidget(this);
    auto *wide = new QHBoxLayout(m_wide);
    wide->setSpacing(20);
    m_xy = new QLabel(m_wide);
    m_color = new QLabel(m_wide);
    m_rgb = new QLabel(m_wide);
    m_percent = new QLabel(m_wide);
    m_size = new QLabel(m_wide);
    wide->addWidget(m_xy);
    wide->addWidget(m_color);
    wide->addWidget(m_rgb);
    wide->addStretch(1);
    wide->addWidget(m_percent);
    wide->addWidget(m_size);

    m_narrow = new QWidget(this);
    auto *narrow = new QVBoxLayout(m_narrow);
    narrow->setSpacing(2);
    m_n_xy = new QLabel(m_narrow);
    m_n_color = new QLabel(m_narrow);
    m_n_rgb = new QLabel(m_narrow);
    m_n_size = new QLabel(m_narrow);
    narrow->addWidget(m_n_xy);
    narrow->addWidget(m_n_color);
    narrow->addWidget(m_n_rgb);
    narrow->addWidget(m_n_size);

    m_collapsed_page = new QWidget(this);
    auto *handle = new QHBoxLayout(m_collapsed_page);
    handle->setContentsMargins(0, 2, 0, 2);
    m_handle = new QLabel(QStringLiteral("━━━ ▲ ━━━"), m_collapsed_page);
    m_handle->setAlignment(Qt::AlignCenter);
    handle->addWidget(m_handle);

    m_stack->addWidget(m_wide);
    m_stack->addWidget(m_narrow);
    m_stack->addWidget(m_collapsed_page);
    apply_child_styles();
    reset();
    update_form();
}

void ImageStatusBar::reset()
{
    m_width = 0;
    m_height = 0;
    m_scale = 1.0;
    update_info(0, 0, 0, 0, 0);
    refresh_size_labels();
    // A bar that has shown no image names the size in its narrow line too.
    m_n_size->setText(QStringLiteral("尺寸: -  |  缩放: 100%"));
    if (m_status_set) {
        m_status_set = false;
        m_status_error = false;
        m_size->setStyleSheet(QString());
        m_n_size->setStyleSheet(QString());
    }
}

void ImageStatusBar::update_info(int x, int y, int rgb, int width, int height)
{
    m_x = x;
    m_y = y;
    m_rgb_value = rgb & 0xFFFFFF;
    const QString xy = QStringLiteral("XY: (%1, %2)").arg(x).arg(y);
    const QString colour = QStringLiteral("color: ") + color_text::hex(m_rgb_value);
    const QString channels = QStringLiteral("RGB: (%1, %2, %3)")
                                 .arg((m_rgb_value >> 16) & 0xFF)
                                 .arg((m_rgb_value >> 8) & 0xFF)
                                 .arg(m_rgb_value & 0xFF);
    m_xy->setText(xy);
    m_n_xy->setText(xy);
    m_color->setText(colour);
    m_n_color->setText(colour);
    m_rgb->setText(channels);
    m_n_rgb->setText(channels);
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
    const double scaled = std::floor(m_scale * 100.0);
    const int p = std::isfinite(scaled) ? static_cast<int>(std::clamp(scaled, -1e9, 1e9)) : 0;
    const QString percent = QStringLiteral("%1%").arg(p);
    if (m_width > 0) {
        const QString size = QStringLiteral("%1 x %2").arg(m_width).arg(m_height);
        m_size->setText(size);
        m_n_size->setText(QStringLiteral("尺寸: %1  |  缩放: %2").arg(size, percent));
    } else {
        m_size->setText(QStringLiteral("-"));
        m_n_size->setText(QStringLiteral("缩放: ") + percent);
    }
    m_percent->setText(percent);
}

void ImageStatusBar::set_status(const QString &message, bool error)
{
    m_size->setText(message);
    m_n_size->setText(message);
    m_status_set = true;
    m_status_error = error;
    apply_status_colour();
}

void ImageStatusBar::set_collapsed(bool collapsed)
{
    m_collapsed = collapsed;
    update_form();
}

bool ImageStatusBar::is_narrow() const
{
    return width() < MIN_WIDTH_SINGLE_ROW;
}

void ImageStatusBar::update_form()
{
    if (m_collapsed) {
        m_stack->setCurrentWidget(m_collapsed_page);
        setFixedHeight(COLLAPSED_HEIGHT);
        return;
    }
    QWidget *page = is_narrow() ? m_narrow : m_wide;
    page->layout()->setContentsMargins(10, 6, 10, 6);
    m_stack->setCurrentWidget(page);
    setFixedHeight(is_narrow() ? EXPANDED_HEIGHT_NARROW : EXPANDED_HEIGHT_WIDE);
}

void ImageStatusBar::mousePressEvent(QMouseEvent *event)
{
    set_collapsed(!m_collapsed);
    event->accept();
}

void ImageStatusBar::resizeEvent(QResizeEvent *event)
{
    ThemedWidget::resizeEvent(event);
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
    if (!m_status_set)
        return;
    const QString style = QStringLiteral("QLabel { color: %1; }")
                              .arg(get_color(m_status_error ? QStringLiteral("status_error")
                                                            : QStringLiteral("fg_primary")));
    m_size->setStyleSheet(style);
    m_n_size->setStyleSheet(style);
}
