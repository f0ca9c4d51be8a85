#pragma once

#include "ui/base/themed_widget.h"

#include <QString>

class ClickableLineEdit;
class QLabel;
class QPushButton;

// Row k of the extra-register list: delete button, point text, colour square and number 11 + k.
class ExtraRegisterRow : public ThemedWidget
{
    Q_OBJECT

public:
    ExtraRegisterRow(int position, int x, int y, int rgb, QWidget *parent = nullptr);

    int position() const { return m_position; }
    QString text() const;
    void set_text(const QString &text);

    QPushButton *delete_button() const { return m_delete; }
    ClickableLineEdit *line() const { return m_line; }
    QLabel *number_label() const { return m_number; }

Q_SIGNALS:
    // The store index of this extra: 10 + position.
    void delete_clicked(int store_index);
    void status_message(const QString &text);

protected:
    void on_theme_changed() override;

private:
    void copy_line();
    void apply_style();

    int m_position;
    int m_rgb;
    QPushButton *m_delete = nullptr;
    ClickableLineEdit *m_line = nullptr;
    QLabel *m_square = nullptr;
    QLabel *m_number = nullptr;
};
