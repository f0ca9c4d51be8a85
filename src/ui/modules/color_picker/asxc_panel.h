#pragma once

#include "ui/base/themed_widget.h"

#include <QMap>
#include <QPoint>
#include <QString>

class QPushButton;
class QSpinBox;

// The four corner fields A, S, X and C: a letter button and an x and a y spin box each.
class ASXCPanel : public ThemedWidget
{
    Q_OBJECT

public:
    static constexpr int MAX_COORD = 99999;

    explicit ASXCPanel(QWidget *parent = nullptr);

    // Sets both spin boxes without emitting; unknown corners are ignored, values are clamped.
    void set_value(const QString &corner, int x, int y);
    // (0, 0) for an unknown corner.
    QPoint get_value(const QString &corner) const;
    void clear_all();

    QPushButton *button(const QString &corner) const;
    QSpinBox *x_spin(const QString &corner) const;
    QSpinBox *y_spin(const QString &corner) const;

Q_SIGNALS:
    void value_changed(const QString &corner, int x, int y);
    void button_clicked(const QString &corner);

protected:
    void on_theme_changed() override;

private:
    struct Corner
    {
        QPushButton *button = nullptr;
        QSpinBox *x = nullptr;
        QSpinBox *y = nullptr;
    };

    void add_corner(const QString &name, class QHBoxLayout *row);
    void apply_style();

    QMap<QString, Corner> m_corners;
};
