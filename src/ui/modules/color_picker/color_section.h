#pragma once

#include "data/pos_color.h"
#include "ui/base/themed_widget.h"
#include "ui/modules/color_picker/color_text.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ASXCPanel;
class ColorRegisterRow;
class ExtraRegisterRow;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QVBoxLayout;

// The lower part of the picker's right-hand column: cursor line, format chooser, the ten
// register rows, the extra list, the action buttons, the results table and the corner panel.
// A view only: the main window pushes the stores in and turns the signals into store changes.
class ColorSection : public ThemedWidget
{
    Q_OBJECT

public:
    static constexpr int REGISTER_COUNT = 10;

    explicit ColorSection(QWidget *parent = nullptr);

    void update_cursor_info(int x, int y, int rgb);
    // A null or undefined point clears the row; other indexes are ignored.
    void set_register_pos_color(int index, const PosColorPtr &point);
    void set_register_pos_color(int index, const std::optional<PosColor> &point);
    void set_register_color(int index, int x, int y, int rgb);
    void clear_register(int index);
    void set_register_mark(int index, bool checked);
    void set_register_label_color(int index, const QColor &color);
    void clear_register_label_color(int index);
    void set_extra_registers(const QList<PosColorPtr> &points);
    void set_extra_registers(const QList<PosColor> &points);
    void clear_extra_registers();
    void set_extra_register_text(int position, const QString &text);
    QString get_extra_register_text(int position) const;
    int extra_register_count() const { return static_cast<int>(m_extra_rows.size()); }
    void clear_all_registers();
    void set_results_table(const QStringList &texts);
    void clear_results_table();
    QStringList results() const;
    void set_formats(const QStringList &names);
    void set_current_format(const QString &name);
    QString get_current_format() const;

    // The section's own generation from the rows, with the chooser's line template.
    QString generate_own_code();
    // One line of a template: "X, Y, Color" or "VYK-Bin-Dict" (any other name uses the first).
    static QString template_line(const QString &format, int x, int y, int rgb);
    static std::optional<color_text::ParsedPoint> parse_register_text(const QString &text)
    {
        return color_text::parse_point(text);
    }
    QString result_text() const;

    ASXCPanel *asxc_panel() const { return m_asxc; }
    ColorRegisterRow *register_row(int index) const;
    ExtraRegisterRow *extra_row(int position) const;
    QLabel *cursor_label() const { return m_cursor; }
    QComboBox *format_combo() const { return m_format; }
    QPushButton *mark_button() const { return m_mark; }
    QPushButton *clear_all_button() const { return m_clear_all; }
    QPushButton *generate_button() const { return m_generate; }
    QPushButton *copy_button() const { return m_copy; }
    QPushButton *config_button() const { return m_config; }
    QTableWidget *results_table() const { return m_results; }

Q_SIGNALS:
    void format_changed(const QString &name);
    void config_clicked();
    void clear_all_clicked();
    void generate_code_clicked();
    void mark_clicked();
    void register_clear_clicked(int index);
    void register_text_changed(int index, const QString &text);
    void register_mark_toggled(int index, bool checked);
    void extra_delete_clicked(int index);
    void asxc_value_changed(const QString &corner, int x, int y);
    void asxc_button_clicked(const QString &corner);
    void code_generated(const QString &text);
    // Copy confirmations; also shown in the window's status bar.
    void status_message(const QString &text);

protected:
    void on_theme_changed() override;

private:
    void build_rows(QVBoxLayout *layout);
    void build_buttons(QVBoxLayout *layout);
    void on_clear_all();
    void on_generate();
    void on_copy();
    void add_result_row(const QString &text, int height, const QFont *font);
    void apply_style();

    QLabel *m_cursor = nullptr;
    QComboBox *m_format = nullptr;
    QPushButton *m_config = nullptr;
    QList<ColorRegisterRow *> m_rows;
    QScrollArea *m_extra_scroll = nullptr;
    QWidget *m_extra_holder = nullptr;
    QVBoxLayout *m_extra_layout = nullptr;
    QList<ExtraRegisterRow *> m_extra_rows;
    QPushButton *m_clear_all = nullptr;
    QPushButton *m_generate = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_mark = nullptr;
    QTableWidget *m_results = nullptr;
    QPlainTextEdit *m_result_text = nullptr;
    ASXCPanel *m_asxc = nullptr;
};
