#pragma once

#include "ui/base/themed_widget.h"

#include <QColor>
#include <QString>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

// One of the ten register rows: clear button, the point text, a colour square and a mark button.
// The row holds a colour exactly when its text is not empty.
class ColorRegisterRow : public ThemedWidget
{
    Q_OBJECT

public:
    static constexpr int DOUBLE_CLICK_MS = 250;

    explicit ColorRegisterRow(int index, QWidget *parent = nullptr);

    int index() const { return m_index; }
    // The number shown on the row: 1 ... 9, and 0 for the tenth.
    int number() const { return m_index == 9 ? 0 : m_index + 1; }
    static QString mark_text(int index);

    void set_color(int x, int y, int rgb);
    void clear();
    bool has_color() const;
    int x() const { return m_x; }
    int y() const { return m_y; }
    int rgb() const { return m_rgb; }
    QString text() const;

    void set_mark(bool checked);
    bool is_marked() const;
    void set_label_color(const QColor &color);
    void clear_label_color();
    // Shows "边缘点" on the row (a one-pixel shift would break the point), with the tooltip.
    void set_fragile(bool fragile, const QString &tooltip = QString());
    bool is_fragile() const;

    QPushButton *clear_button() const { return m_clear; }
    QLineEdit *line() const { return m_line; }
    QLabel *square() const { return m_square; }
    QPushButton *mark_button() const { return m_mark; }
    QPushButton *fragile_button() const { return m_fragile; }
    // The context menu of a row holding a colour; nullptr for an empty row. The caller owns it.
    QMenu *create_context_menu(QWidget *parent);

Q_SIGNALS:
    void clear_clicked(int index);
    void text_changed(int index, const QString &text);
    void mark_toggled(int index, bool checked);
    void status_message(const QString &text);
    void fragile_clicked(int index);

protected:
    void on_theme_changed() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    enum class Square
    {
        Plain,
        Filled,
        Label,
        LabelCleared
    };

    void on_clear_clicked();
    void on_square_clicked();
    void copy(const QString &clip, const QString &message);
    void apply_style();
    void apply_square();

    int m_index;
    int m_x = 0;
    int m_y = 0;
    int m_rgb = 0;
    Square m_square_state = Square::Plain;
    QColor m_label_color;

    QPushButton *m_clear = nullptr;
    QLineEdit *m_line = nullptr;
    QLabel *m_square = nullptr;
    QPushButton *m_mark = nullptr;
    QPushButton *m_fragile = nullptr;
    QTimer *m_click_timer = nullptr;
};
