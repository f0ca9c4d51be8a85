/*
 * Builds a themed area showing a name centred in disabled text colour, with a size hint that can
 * be overridden.
 */
#include "ui/placeholder_pane.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPane::PlaceholderPane(const QString &name, QWidget *parent) : ThemedFrame(parent)
{
    // An empty name falls back to a fixed object name, so the pane always has one.
    setObjectName(name.isEmpty() ? QStringLiteral("EmptyPage") : name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    m_label = new QLabel(name, this);
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);
    on_theme_changed();
}

QSize PlaceholderPane::sizeHint() const
{
    // A default QSize is invalid, so the frame's own hint applies until set_size_hint is given a
    // valid size.
    return m_size_hint.isValid() ? m_size_hint : ThemedFrame::sizeHint();
}

void PlaceholderPane::on_theme_changed()
{
    setStyleSheet(QStringLiteral("PlaceholderPane { background-color: %1; }"
                                 "QLabel { color: %2; }")
                      .arg(get_color(QStringLiteral("bg_primary")),
                           get_color(QStringLiteral("fg_disabled"))));
}
