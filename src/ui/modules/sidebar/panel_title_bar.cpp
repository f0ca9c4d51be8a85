/*
 * Builds a fixed-height row with the title label at the left and the given button pushed to the
 * right edge by a stretch.
 */
#include "ui/modules/sidebar/panel_title_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

PanelTitleBar::PanelTitleBar(const QString &title, const QString &name, QPushButton *button,
                             QWidget *parent)
    : QWidget(parent)
{
    setObjectName(name + QStringLiteral("Bar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(32);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 8, 0);
    m_title = new QLabel(title, this);
    m_title->setObjectName(name);
    QFont font = m_title->font();
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    m_title->setFont(font);
    layout->addWidget(m_title);
    layout->addStretch(1);
    // The bar becomes the button's parent, so the button is deleted along with the bar.
    button->setParent(this);
    layout->addWidget(button);
}
