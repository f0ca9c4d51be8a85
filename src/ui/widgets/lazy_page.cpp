#include "ui/widgets/lazy_page.h"

#include <QVBoxLayout>

LazyPage::LazyPage(Factory factory, QWidget *parent)
    : QWidget(parent), m_factory(std::move(factory))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

QWidget *LazyPage::content()
{
    if (!m_content) {
        m_content = m_factory(this);
        layout()->addWidget(m_content);
        // A child added to a page already on screen would otherwise wait a turn to appear.
        if (isVisible())
            m_content->show();
        Q_EMIT content_built(m_content);
    }
    return m_content;
}

void LazyPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    content();
}
