#pragma once

#include "ui/base/themed_widget.h"

#include <QImage>

class QPushButton;
class ZoomPanel;

// The magnifier with its grid toggle button above it.
class ZoomSection : public ThemedWidget
{
    Q_OBJECT

public:
    explicit ZoomSection(QWidget *parent = nullptr);

    ZoomPanel *zoom_panel() const { return m_zoom_panel; }
    QPushButton *grid_button() const { return m_grid_button; }

    void set_image(const QImage &image);
    void set_center(int x, int y);
    // The colour is read from the image, so the argument is not needed.
    void update_position(int x, int y, int color);

Q_SIGNALS:
    void grid_toggled(bool checked);

protected:
    void on_theme_changed() override;

private:
    QPushButton *m_grid_button = nullptr;
    ZoomPanel *m_zoom_panel = nullptr;
};
