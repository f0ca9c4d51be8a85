#pragma once

#include "ui/base/themed_widget.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QVariant>

class ClosableTabWidget;
class ColorSection;
class ImagePanel;
class ImageStatusBar;
class ImageToolBar;
class QSplitter;
class ZoomSection;

// The colour-picker page: image toolbar, one image tab per opened image, the image status bar,
// the magnifier and the colour section. It forwards the panels' signals outward and feeds the
// status bar, magnifier and colour section while the pointer moves; picking is the main window's.
class ColorPickerModule : public ThemedWidget
{
    Q_OBJECT

public:
    explicit ColorPickerModule(QWidget *parent = nullptr);

    // Opens the file in a new tab; false (and no tab) when it does not decode or is refused.
    bool load_image_file(const QString &path);
    bool load_image(const QString &path) { return load_image_file(path); }
    // A new tab named "IMG_" + local time to the millisecond + ".png".
    bool load_image_data(const QByteArray &bytes);
    // Bytes (QByteArray) or a Qt image (QImage); false for any other kind of data.
    bool add_image_tab(const QVariant &data, const QString &name);
    bool add_image_tab(const QByteArray &bytes, const QString &name);
    bool add_image_tab(const QImage &image, const QString &name);
    // A clipboard image in a new tab named "Clipboard"; false when the clipboard holds none.
    bool open_clipboard_image();

    ImagePanel *get_current_image_panel() const;
    void set_zoom(double factor);
    void zoom_fit();
    void zoom_100();
    bool rotate_left();
    bool rotate_right();
    bool save_image(const QString &path) const;
    bool close_current_image_tab();

    static QString timestamp_name();

    ImageToolBar *toolbar() const { return m_toolbar; }
    ClosableTabWidget *images_tab() const { return m_tabs; }
    ImageStatusBar *statusbar() const { return m_statusbar; }
    ZoomSection *zoom_section() const { return m_zoom; }
    ColorSection *color_section() const { return m_color; }
    ColorSection *right_panel() const { return m_color; }
    QSplitter *splitter() const { return m_splitter; }

Q_SIGNALS:
    void image_loaded(const QImage &image);
    void mouse_moved(int x, int y, int color);
    void mouse_clicked(int x, int y, int color, Qt::MouseButton button);
    void mouse_double_clicked(int x, int y, int color);
    void scale_changed(double scale);
    void rect_as_changed(int start_x, int start_y, int end_x, int end_y);
    void rect_xc_changed(int start_x, int start_y, int end_x, int end_y);
    void rect_as_cleared();
    void rect_xc_cleared();

protected:
    void on_theme_changed() override;

private:
    enum class Source
    {
        File,
        Bytes,
        Image
    };

    bool open_tab(ImagePanel *panel, const QString &name, Source source);
    void connect_panel(ImagePanel *panel);
    void on_panel_mouse_moved(int x, int y, int color);
    void on_panel_image_replaced(ImagePanel *panel);
    // Status bar, magnifier and cursor line show the current tab, or nothing without one.
    void show_current_panel();
    void on_current_changed(int index);
    void on_reveal(int index);
    void apply_style();

    ImageToolBar *m_toolbar = nullptr;
    ClosableTabWidget *m_tabs = nullptr;
    ImageStatusBar *m_statusbar = nullptr;
    ZoomSection *m_zoom = nullptr;
    ColorSection *m_color = nullptr;
    QSplitter *m_splitter = nullptr;
    QPointer<QWidget> m_closing_page;
};
