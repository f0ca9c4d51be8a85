#pragma once

#include "ui/base/themed_widget.h"

#include <QColor>
#include <QString>

// A themed widget whose background is one colour token, painted rather than styled. A style
// sheet on a container restyles everything inside it (every editor of an editor group, say),
// which costs far more than filling a rectangle.
class FilledWidget : public ThemedWidget
{
    Q_OBJECT

public:
    explicit FilledWidget(const QString &color_token, QWidget *parent = nullptr);

    QColor background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // Takes the token's colour of the new theme; subclasses that add to it call it too.
    void on_theme_changed() override;

private:
    QString m_token;
    QColor m_background;
};
