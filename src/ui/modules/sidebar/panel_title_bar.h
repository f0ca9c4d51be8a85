#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The 32-pixel bar at the top of a sidebar panel: the title in small, spaced capitals and, at the
// right, the panel's button. The bar is named `name` + "Bar" and its title `name`, for the
// panel's style sheet.
class PanelTitleBar : public QWidget
{
    Q_OBJECT

public:
    PanelTitleBar(const QString &title, const QString &name, QPushButton *button,
                  QWidget *parent = nullptr);

    QLabel *title() const { return m_title; }

private:
    QLabel *m_title = nullptr;
};
