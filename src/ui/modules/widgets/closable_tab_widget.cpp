/*
 * Keeps a tab strip and a stacked widget in step through two lists, m_pages and m_callbacks, whose
 * indices always match the strip's tabs. Clicks, drags and close actions arrive as signals from
 * the strip; close requests, including those from close-others and close-all, go out as
 * tabCloseRequested for the owner to decide, while closeTab asks the tab's own callback first.
 * Each change of the current tab is applied to strip and stack together.
 */
#include "ui/modules/widgets/closable_tab_widget.h"

#include "ui/modules/widgets/scrollable_tab_bar.h"
#include "ui/skin/skin_manager.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

ClosableTabWidget::ClosableTabWidget(QWidget *parent)
    : ThemedWidget(parent), m_bar(new ScrollableTabBar(this)), m_stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("ClosableTabWidget"));
    setAttribute(Qt::WA_StyledBackground);
    m_stack->setObjectName(QStringLiteral("ClosableTabStack"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar_row = new QHBoxLayout;
    m_bar_row->setContentsMargins(0, 0, 0, 0);
    m_bar_row->setSpacing(0);
    // Stretch 1 gives the strip the rest of the row, leaving corner widgets at their own size on
    // the right.
    m_bar_row->addWidget(m_bar, 1);
    layout->addLayout(m_bar_row);
    layout->addWidget(m_stack, 1);

    connect(m_bar, &ScrollableTabBar::tab_clicked, this, &ClosableTabWidget::on_tab_clicked);
    connect(m_bar, &ScrollableTabBar::tab_close_clicked, this,
            &ClosableTabWidget::tabCloseRequested);
    connect(m_bar, &ScrollableTabBar::tab_close_others_clicked, this,
            &ClosableTabWidget::close_others);
    connect(m_bar, &ScrollableTabBar::tab_close_all_clicked, this, &ClosableTabWidget::close_all);
    connect(m_bar, &ScrollableTabBar::tab_reveal_in_finder_clicked, this,
            &ClosableTabWidget::revealInFinderRequested);
    connect(m_bar, &ScrollableTabBar::tab_moved, this, &ClosableTabWidget::on_tab_moved);
    apply_style();
}

void ClosableTabWidget::setCornerWidget(QWidget *widget)
{
    widget->setParent(this);
    m_bar_row->addWidget(widget);
}

int ClosableTabWidget::addTab(QWidget *widget, const QString &title, CloseCallback close_callback)
{
    // Only a first tab is selected automatically; later tabs leave the current one as it was, and
    // callers select them themselves.
    const bool first = m_pages.isEmpty();
    m_bar->addTab(title);
    m_stack->addWidget(widget);
    m_pages.append(widget);
    m_callbacks.append(std::move(close_callback));
    if (first) {
        m_bar->setCurrentIndex(0);
        m_stack->setCurrentIndex(0);
    }
    return count() - 1;
}

void ClosableTabWidget::removeTab(int index)
{
    if (index < 0 || index >= count())
        return;
    QWidget *page = m_pages.takeAt(index);
    m_callbacks.removeAt(index);
    m_bar->removeTab(index);
    m_stack->removeWidget(page);
    // The tab now at the removed index becomes current, or the last one when the last tab was
    // removed: removing index 3 of 4 selects index 2. Nothing is emitted when no tabs remain.
    if (count() > 0) {
        const int next = std::min(index, count() - 1);
        m_bar->setCurrentIndex(next);
        m_stack->setCurrentIndex(next);
        Q_EMIT currentChanged(next);
    }
}

bool ClosableTabWidget::closeTab(int index)
{
    if (index < 0 || index >= count())
        return false;
    const CloseCallback &callback = m_callbacks[index];
    // A tab without a callback closes without asking; a callback returning false keeps it open.
    if (callback && !callback())
        return false;
    // The callback may have changed the tabs (a dialog runs an event loop).
    if (index >= count())
        return false;
    // tabWillClose fires while the page is still at index, tabDidClose after it has left.
    Q_EMIT tabWillClose(index);
    removeTab(index);
    Q_EMIT tabDidClose(index);
    return true;
}

bool ClosableTabWidget::closeCurrentTab()
{
    return closeTab(currentIndex());
}

int ClosableTabWidget::currentIndex() const
{
    return m_bar->currentIndex();
}

void ClosableTabWidget::setCurrentIndex(int index)
{
    if (index < 0 || index >= count())
        return;
    m_bar->setCurrentIndex(index);
    m_stack->setCurrentIndex(index);
}

QWidget *ClosableTabWidget::currentWidget() const
{
    return widget(currentIndex());
}

QWidget *ClosableTabWidget::widget(int index) const
{
    return index >= 0 && index < count() ? m_pages[index] : nullptr;
}

QString ClosableTabWidget::tabText(int index) const
{
    return m_bar->tabText(index);
}

void ClosableTabWidget::setTabText(int index, const QString &text)
{
    m_bar->setTabText(index, text);
}

int ClosableTabWidget::indexOf(QWidget *widget) const
{
    return static_cast<int>(m_pages.indexOf(widget));
}

void ClosableTabWidget::on_tab_clicked(int index)
{
    m_bar->setCurrentIndex(index);
    m_stack->setCurrentIndex(index);
    Q_EMIT currentChanged(index);
}

void ClosableTabWidget::close_others(int keep)
{
    if (keep < 0 || keep >= count())
        return;
    QWidget *kept = m_pages[keep];
    // Each round asks the owner to close the first tab other than the kept one, searching again
    // because every removal shifts the indices, the kept tab's included.
    while (count() > 1) {
        int victim = -1;
        for (int i = 0; i < count(); ++i) {
            if (m_pages[i] != kept) {
                victim = i;
                break;
            }
        }
        if (victim < 0)
            return;
        const int before = count();
        Q_EMIT tabCloseRequested(victim);
        // A request that leaves the count unchanged means the owner declined, for instance when an
        // unsaved page's question is cancelled; stopping here avoids asking for the same tab
        // forever.
        if (count() >= before)
            return;
    }
}

void ClosableTabWidget::close_all()
{
    // Requests go from the last tab backwards and stop at the first one the owner does not carry
    // out, leaving the rest open.
    while (count() > 0) {
        const int before = count();
        Q_EMIT tabCloseRequested(count() - 1);
        if (count() >= before)
            return;
    }
}

void ClosableTabWidget::on_tab_moved(int from, int to)
{
    // The strip has already moved its tab; both lists are moved the same way to keep indices
    // matching.
    m_pages.move(from, to);
    m_callbacks.move(from, to);
    // The stack is emptied and refilled in list order, so its indices match the pages again.
    while (m_stack->count() > 0)
        m_stack->removeWidget(m_stack->widget(0));
    for (QWidget *page : m_pages)
        m_stack->addWidget(page);
    // The stack follows the strip's current tab (the dragged one, since pressing it selected it),
    // so strip and page never disagree.
    m_stack->setCurrentIndex(m_bar->currentIndex());
    Q_EMIT tabMoved(from, to);
}

void ClosableTabWidget::on_theme_changed()
{
    apply_style();
}

void ClosableTabWidget::apply_style()
{
    const QString bg = get_color(QStringLiteral("bg_primary"));
    setStyleSheet(
        QStringLiteral("#ClosableTabWidget, #ClosableTabStack { background-color: %1; }").arg(bg));
}
