#pragma once

#include "ui/base/themed_frame.h"

class QLabel;

// Stands in for a pane whose module has not been built yet: a themed area with its name.
class PlaceholderPane : public ThemedFrame
{
    Q_OBJECT

public:
    explicit PlaceholderPane(const QString &name, QWidget *parent = nullptr);

    void set_size_hint(const QSize &size) { m_size_hint = size; }
    QSize sizeHint() const override;

protected:
    void on_theme_changed() override;

private:
    QLabel *m_label = nullptr;
    QSize m_size_hint;
};
