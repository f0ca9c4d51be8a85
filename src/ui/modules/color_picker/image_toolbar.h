#pragma once

#include "ui/base/themed_widget.h"

#include <QList>

class QFrame;
class QToolButton;

// The flat icon bar above the image tabs: open, save, zoom, rotate and the check lab.
class ImageToolBar : public ThemedWidget
{
    Q_OBJECT

public:
    explicit ImageToolBar(QWidget *parent = nullptr);

    QList<QToolButton *> buttons() const { return m_buttons; }

Q_SIGNALS:
    void open_clicked();
    void save_clicked();
    void zoom_in_clicked();
    void zoom_out_clicked();
    void zoom_reset_clicked();
    void rotate_left_clicked();
    void rotate_right_clicked();
    void check_lab_clicked();

protected:
    void on_theme_changed() override;

private:
    QToolButton *add_button(const QString &icon_file, const QString &tooltip);
    void add_separator();
    void apply_style();

    QList<QToolButton *> m_buttons;
    QList<QFrame *> m_separators;
};
