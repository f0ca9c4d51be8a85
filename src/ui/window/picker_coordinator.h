#pragma once

#include "core/picker_facade.h"
#include "data/color_register_manager.h"

#include <QObject>

class ColorPickerModule;
class ColorSection;
class ImagePanel;
class MainStatusBar;
class QWidget;
class RegionRegisterManager;

// Sits between the picker's widgets and the two register stores: turns clicks, drags, row edits
// and the colour section's buttons into store changes, refreshes the views, and offers the
// facade through which scripts and the keymap drive the picker. Owned by the main window.
class PickerCoordinator : public QObject, public PickerFacade
{
    Q_OBJECT

public:
    PickerCoordinator(QWidget *window, ColorPickerModule *module, MainStatusBar *status_bar);
    ~PickerCoordinator() override;

    ImagePanel *get_current_image_panel() const;

    // Fills the format chooser from the format manager; its first use discovers the format
    // scripts, so this runs once the script API is attached.
    void load_formats();

    // Image toolbar and window commands.
    void open_image_dialog();
    void save_image_dialog();

    // PickerFacade: stores and widget hooks.
    ColorRegisterManager &color_registers() override { return m_colors; }
    RegionRegisterManager &region_registers() override { return *m_regions; }
    bool has_image_panel() const override;
    QImage current_image() const override;
    QPoint getCurrentXY() const override;
    PosColor getCurrentPos() const override;
    void move_cursor_to(int x, int y) override;
    void center_view_on(int x, int y) override;
    double image_scale() const override;
    void set_image_scale(double scale) override;
    std::optional<QPoint> getImagePanelOffset() const override;
    bool open_image(const QString &path) override;
    bool load_image_data(const QByteArray &data) override;
    bool reload_pasteboard() override;
    void viewRotateLeft() override;
    void viewRotateRight() override;
    void closeCurrentImageTab() override;
    void closeCurrentEditorTab() override;
    void refresh_registers() override;
    void refresh_markers() override;
    void refresh_regions() override;
    void clear_results() override;
    void show_results(const QStringList &texts) override;
    void show_mark_button(int store_index, bool on) override;
    void show_color_label(int store_index, std::optional<int> rgb) override;
    void setExtraPosColorsRegisterText(int extra_pos, const QString &text) override;
    QString getExtraPosColorsRegisterText(int extra_pos) const override;
    void setImageStatusTips(const QString &text) override;
    void show_status_message(const QString &text, int timeout_ms) override;
    void writePasteboard(const QString &text) override;
    QString readPasteboard() const override;
    void makeScripts() override;
    void log(LogLevel level, const QString &text) override;
    void show_message_box(MessageKind kind, const QString &title, const QString &text) override;
    bool show_confirm(const QString &title, const QString &text) override;
    std::optional<QString> show_input(const QString &title, const QString &text,
                                      const QString &def) override;
    void show_image_box(const QString &title, const QImage &image) override;

Q_SIGNALS:
    void format_changed(const QString &name);
    // A loaded image asks for the picker page to be shown.
    void picker_page_requested();
    // The image's markers were refreshed (after a register change or a tab switch).
    void markers_refreshed();

private:
    void connect_module();
    void connect_section();

    void on_mouse_clicked(int x, int y, int color, Qt::MouseButton button);
    void on_mouse_double_clicked();
    void on_register_text_changed(int store_index, const QString &text);
    void on_config_clicked();
    void on_clear_all_clicked();
    void on_mark_clicked();
    void on_asxc_button_clicked(const QString &name);
    void on_asxc_value_changed(const QString &name, int x, int y);
    void refresh_region_rects();

    QWidget *m_window;
    ColorPickerModule *m_module;
    ColorSection *m_section;
    MainStatusBar *m_status_bar;
    ColorRegisterManager m_colors{ColorRegisterManager::DEFAULT_COUNT};
    RegionRegisterManager *m_regions;
    bool m_refreshing = false;
};
