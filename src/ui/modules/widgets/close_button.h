#pragma once

#include "ui/base/themed_widget.h"

#include <QString>

// The painted X of a tab. Painting is cheap and needs no style sheet, so colours are plain fields
// that the owning tab sets whenever its selection or the theme changes.
class CloseButton : public ThemedWidget
{
    Q_OBJECT

public:
    explicit CloseButton(QWidget *parent = nullptr);

    void set_colors(const QString &color, const QString &hover_color, const QString &bg_color,
                    const QString &hover_bg_color);
    bool is_hovered() const { return m_hovered; }
    QString color() const { return m_color; }
    QString hover_color() const { return m_hover_color; }
    QString bg_color() const { return m_bg_color; }
    QString hover_bg_color() const { return m_hover_bg_color; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hovered = false;
    QString m_color;
    QString m_hover_color;
    QString m_bg_color;
    QString m_hover_bg_color;
};
