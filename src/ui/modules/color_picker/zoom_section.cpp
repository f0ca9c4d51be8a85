/*
 * Builds the magnifier block: a checkable grid button stacked over a ZoomPanel. Image and position
 * calls are passed straight to the panel. A click on the button both switches the panel's grid and
 * emits grid_toggled, and theme changes restyle the button and repaint the panel.
 */
#include "ui/modules/color_picker/zoom_section.h"

#include "ui/modules/color_picker/zoom_panel.h"
#include "ui/skin/skin_manager.h"

#include <QPushButton>
#include <QVBoxLayout>

ZoomSection::ZoomSection(QWidget *parent) : ThemedWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    m_grid_button = new QPushButton(QStringLiteral("网格"), this);
    m_grid_button->setCheckable(true);
    // The button starts checked and the panel's grid starts shown, so the two agree before any
    // click; changing one default without the other leaves them out of step until the first
    // toggle.
    m_grid_button->setChecked(true);
    m_grid_button->setFixedHeight(25);
    m_grid_button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_grid_button);

    m_zoom_panel = new ZoomPanel(this);
    m_zoom_panel->set_grid_visible(true);
    layout->addWidget(m_zoom_panel, 0, Qt::AlignHCenter);

    // clicked fires on user activation, not on setChecked, so setting the button from code neither
    // changes the grid nor emits grid_toggled.
    connect(m_grid_button, &QPushButton::clicked, this, [this](bool checked) {
        m_zoom_panel->set_grid_visible(checked);
        Q_EMIT grid_toggled(checked);
    });
    // Applies the current skin colours now; later theme changes come back through the same
    // override.
    on_theme_changed();
}

void ZoomSection::set_image(const QImage &image)
{
    m_zoom_panel->set_image(image);
}

void ZoomSection::set_center(int x, int y)
{
    m_zoom_panel->set_center(x, y);
}

void ZoomSection::update_position(int x, int y, int /*color*/)
{
    m_zoom_panel->set_center(x, y);
}

void ZoomSection::on_theme_changed()
{
    // The :checked rule swaps in bg_hover, so the button looks pressed while the grid is on.
    m_grid_button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3;"
                       " font-family: sans-serif; font-size: 13px; }"
                       "QPushButton:checked { background-color: %4; }")
            .arg(::get_color(QStringLiteral("bg_secondary")),
                 ::get_color(QStringLiteral("fg_primary")), ::get_color(QStringLiteral("border")),
                 ::get_color(QStringLiteral("bg_hover"))));
    m_zoom_panel->update();
}
