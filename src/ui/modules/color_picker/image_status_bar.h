#pragma once

#include "ui/base/themed_widget.h"

#include <QString>

class QLabel;
class QStackedLayout;

// The collapsible line under the image tabs: pointer pixel, colour, image size and scale. A
// click toggles it; below MIN_WIDTH_SINGLE_ROW it uses a narrow multi-line form.
class ImageStatusBar : public ThemedWidget
{
    Q_OBJECT

public:
    static constexpr int MIN_WIDTH_SINGLE_ROW = 500;
    static constexpr int COLLAPSED_HEIGHT = 16;
    static constexpr int EXPANDED_HEIGHT_WIDE = 28;
    static constexpr int EXPANDED_HEIGHT_NARROW = 80;

    explicit ImageStatusBar(QWidget *parent = nullptr);

    void update_info(int x, int y, int rgb, int width, int height);
    void update_scale(double scale);
    void set_status(const QString &message, bool error = false);
    // Back to the texts of a bar that has shown no image.
    void reset();

    bool is_collapsed() const { return m_collapsed; }
    void set_collapsed(bool collapsed);
    bool is_narrow() const;
    double scale() const { return m_scale; }

    // One-line form.
    QLabel *xy_label() const { return m_xy; }
    QLabel *color_label() const { return m_color; }
    QLabel *rgb_label() const { return m_rgb; }
    QLabel *scale_label() const { return m_percent; }
    QLabel *size_label() const { return m_size; }
    // Narrow form.
    QLabel *narrow_xy_label() const { return m_n_xy; }
    QLabel *narrow_size_label() const { return m_n_size; }
    QLabel *handle_label() const { return m_handle; }

protected:
    void on_theme_changed() override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh_size_labels();
    void update_form();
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
    QWidget *m_wide = nullptr;
    QWidget *m_narrow = nullptr;
    QWidget *m_collapsed_page = nullptr;
    QLabel *m_xy = nullptr;
    QLabel *m_color = nullptr;
    QLabel *m_rgb = nullptr;
    QLabel *m_percent = nullptr;
    QLabel *m_size = nullptr;
    QLabel *m_n_xy = nullptr;
    QLabel *m_n_color = nullptr;
    QLabel *m_n_rgb = nullptr;
    QLabel *m_n_size = nullptr;
    QLabel *m_handle = nullptr;
};
