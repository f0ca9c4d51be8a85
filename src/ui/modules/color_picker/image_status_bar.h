#pragma once

#include "ui/base/themed_widget.h"

#include <QString>

class QLabel;
class QStackedLayout;

// The collapsible line under the image tabs: pointer pixel, colour, image size and scale. A
// click toggles it. It stays one line at every width: where the fields do not all fit, the RGB
// triple goes first (the hexadecimal colour says the same), then the scale, then the size.
class ImageStatusBar : public ThemedWidget
{
    Q_OBJECT

public:
    static constexpr int COLLAPSED_HEIGHT = 16;
    static constexpr int EXPANDED_HEIGHT = 28;

    explicit ImageStatusBar(QWidget *parent = nullptr);

    void update_info(int x, int y, int rgb, int width, int height);
    void update_scale(double scale);
    void set_status(const QString &message, bool error = false);
    // Back to the texts of a bar that has shown no image.
    void reset();

    bool is_collapsed() const { return m_collapsed; }
    void set_collapsed(bool collapsed);
    double scale() const { return m_scale; }

    QLabel *xy_label() const { return m_xy; }
    QLabel *color_label() const { return m_color; }
    QLabel *rgb_label() const { return m_rgb; }
    QLabel *scale_label() const { return m_percent; }
    QLabel *size_label() const { return m_size; }
    QLabel *handle_label() const { return m_handle; }

protected:
    void on_theme_changed() override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh_size_labels();
    void update_form();
    // Shows the fields that fit the bar's width, in the order of their use.
    void fit_fields();
    void apply_style();
    void apply_own_style();
    void apply_child_styles();
    void apply_status_colour();

    int m_x = 0;
    int m_y = 0;
    int m_rgb_value = 0;
    int m_width = 0;
    int m_height = 0;
    double m_scale = 1.0;
    bool m_collapsed = false;
    bool m_status_set = false;
    bool m_status_error = false;

    QStackedLayout *m_stack = nullptr;
    QWidget *m_line = nullptr;
    QWidget *m_collapsed_page = nullptr;
    QLabel *m_xy = nullptr;
    QLabel *m_color = nullptr;
    QLabel *m_rgb = nullptr;
    QLabel *m_percent = nullptr;
    QLabel *m_size = nullptr;
    QLabel *m_handle = nullptr;
};
