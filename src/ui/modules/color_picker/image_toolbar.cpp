/*
 * Builds a fixed-height row of icon buttons, grouped by thin separators, and turns each button's
 * click into its own signal with no arguments. add_button and add_separator append to the layout
 * made in the constructor, so that layout must exist before either is called. The order of the
 * calls is the order on screen. The style sheet is set before any child exists and is set again on
 * theme changes; it reaches the buttons by type and the separators by object name.
 */
#include "ui/modules/color_picker/image_toolbar.h"

#include "ui/skin/icons.h"
#include "ui/skin/skin_manager.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>

ImageToolBar::ImageToolBar(QWidget *parent) : ThemedWidget(parent)
{
    setObjectName(QStringLiteral("ImageToolBar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(32);
    // The sheet goes on before the children exist, so none of them is restyled afterwards.
    apply_style();
    // add_button and add_separator reach this layout through layout(), so it must be set before
    // the first of them.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);

    connect(add_button(QStringLiteral("icon_open_512px.png"), QStringLiteral("打开图片")),
            &QToolButton::clicked, this, &ImageToolBar::open_clicked);
    connect(add_button(QStringLiteral("icon_save_512px.png"), QStringLiteral("保存图片")),
            &QToolButton::clicked, this, &ImageToolBar::save_clicked);
    add_separator();
    connect(add_button(QStringLiteral("icon_zoom_in_512px.png"), QStringLiteral("放大")),
            &QToolButton::clicked, this, &ImageToolBar::zoom_in_clicked);
    connect(add_button(QStringLiteral("icon_zoom_out_512px.png"), QStringLiteral("缩小")),
            &QToolButton::clicked, this, &ImageToolBar::zoom_out_clicked);
    connect(
        add_button(QStringLiteral("icon_one_to_one_512px.png"), QStringLiteral("重置缩放 (1:1)")),
        &QToolButton::clicked, this, &ImageToolBar::zoom_reset_clicked);
    add_separator();
    connect(add_button(QStringLiteral("icon_rotate_left_512px.png"), QStringLiteral("左旋90°")),
            &QToolButton::clicked, this, &ImageToolBar::rotate_left_clicked);
    connect(add_button(QStringLiteral("icon_rotate_right_512px.png"), QStringLiteral("右旋90°")),
            &QToolButton::clicked, this, &ImageToolBar::rotate_right_clicked);
    add_separator();
    connect(add_button(QStringLiteral("icon_check_lab_512px.png"), QStringLiteral("找色测试")),
            &QToolButton::clicked, this, &ImageToolBar::check_lab_clicked);
    // The trailing stretch keeps all buttons packed at the left.
    layout->addStretch(1);
}

QToolButton *ImageToolBar::add_button(const QString &icon_file, const QString &tooltip)
{
    auto *b = new QToolButton(this);
    b->setToolTip(tooltip);
    // NoFocus keeps a click from taking keyboard focus away from the widget that had it.
    b->setFocusPolicy(Qt::NoFocus);
    // The button size comes from the skin's named sizes, while the icon stays 16 x 16 inside it.
    b->setFixedSize(::get_size(QStringLiteral("toolbar_btn_width")),
                    ::get_size(QStringLiteral("toolbar_btn_height")));
    b->setIconSize(QSize(16, 16));
    const QIcon icon = load_icon(icon_file);
    // When the file gives no icon, the button stays bare, and only its tooltip names it.
    if (!icon.isNull())
        b->setIcon(icon);
    layout()->addWidget(b);
    m_buttons.append(b);
    return b;
}

void ImageToolBar::add_separator()
{
    auto *line = new QFrame(this);
    // This object name is what the #ImageToolBarSeparator rule in apply_style matches.
    line->setObjectName(QStringLiteral("ImageToolBarSeparator"));
    // A one-pixel-wide frame; its visible line is the background colour set by the sheet.
    line->setFixedWidth(1);
    layout()->addWidget(line);
    m_separators.append(line);
}

void ImageToolBar::on_theme_changed()
{
    apply_style();
}

void ImageToolBar::apply_style()
{
    setStyleSheet(
        QStringLiteral("#ImageToolBar { background-color: %1; }"
                       "#ImageToolBar QToolButton { background: transparent; border: none;"
                       " border-radius: 4px; color: %2; }"
                       "#ImageToolBar QToolButton:hover { background-color: %3; }"
                       "#ImageToolBarSeparator { background-color: %4; border: none; }")
            .arg(get_color(QStringLiteral("bg_secondary")), get_color(QStringLiteral("fg_primary")),
                 get_color(QStringLiteral("bg_hover")), get_color(QStringLiteral("separator"))));
}
