#pragma once

#include "ui/base/themed_dialog.h"

#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

// Edits the stored preferences. Appearance, editor colour theme, font and size apply and are
// stored the moment they change; the rest is stored when the dialog is confirmed.
//
// A font or size change restyles every widget, which takes a few hundred milliseconds with
// editors and trees open; stepping through sizes restyles once, RESTYLE_DELAY_MS after the last
// step (or when the dialog closes), while each step is stored at once.
class SettingsDialog : public ThemedDialog
{
    Q_OBJECT

public:
    static const QStringList ZOOM_CHOICES;
    // Listed when none of the programming fonts is available.
    static const QStringList FALLBACK_FONTS;
    static constexpr int RESTYLE_DELAY_MS = 300;

    explicit SettingsDialog(QWidget *parent = nullptr);
    ~SettingsDialog() override;

    void done(int result) override;
    bool restyle_pending() const;

    QButtonGroup *save_group() const { return m_save; }
    QLineEdit *path_field() const { return m_path; }
    QPushButton *browse_button() const { return m_browse; }
    QComboBox *zoom_list() const { return m_zoom; }
    QButtonGroup *orientation_group() const { return m_orientation; }
    QButtonGroup *appearance_group() const { return m_appearance; }
    QComboBox *code_theme_list() const { return m_code_theme; }
    QComboBox *font_list() const { return m_font; }
    QSpinBox *size_field() const { return m_size; }
    QButtonGroup *log_mode_group() const { return m_log_mode; }
    QCheckBox *timestamp_box() const { return m_timestamp; }
    QPushButton *confirm_button() const { return m_confirm; }
    QPushButton *cancel_button() const { return m_cancel; }

Q_SIGNALS:
    void settings_changed();

protected:
    void on_theme_changed() override;

private:
    void build();
    void load_settings();
    bool checked_appearance_is_dark() const;
    void fill_code_themes();
    void update_save_controls();
    void choose_save_folder();
    void on_appearance_clicked(int id);
    void on_code_theme_chosen(int index);
    void on_font_chosen(const QString &family);
    void on_size_changed(int size);
    void restyle_soon();
    void restyle_now();
    void confirm();

    QButtonGroup *m_save = nullptr;
    QLineEdit *m_path = nullptr;
    QPushButton *m_browse = nullptr;
    QComboBox *m_zoom = nullptr;
    QButtonGroup *m_orientation = nullptr;
    QButtonGroup *m_appearance = nullptr;
    QComboBox *m_code_theme = nullptr;
    QComboBox *m_font = nullptr;
    QSpinBox *m_size = nullptr;
    QButtonGroup *m_log_mode = nullptr;
    QCheckBox *m_timestamp = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
    QTimer *m_restyle = nullptr;
};
