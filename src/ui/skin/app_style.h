#pragma once

#include <QProxyStyle>

// Fusion with the few pictures the program draws itself. The toolbar and menu bar overflow
// arrows are among them: Fusion's own are PNG files whose loading pulls in every image plugin,
// which cost the start-up more than all the window's other icons together.
class AppStyle : public QProxyStyle
{
    Q_OBJECT

public:
    AppStyle();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
