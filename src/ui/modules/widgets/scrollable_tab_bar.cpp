/*
 * Keeps a row of TabButtons inside a scroll area with hidden scroll bars; m_tabs mirrors the
 * layout's order, and only the tab at m_current is marked selected. Button signals are relayed as
 * index-based signals, with the index looked up in m_tabs when they fire. Changes that can move
 * the current tab out of view queue a single deferred reveal, which forces pending layouts and
 * then scrolls. Wheel turns scroll the row sideways, and a tab dragged within this strip is
 * reordered on drop by comparing the drop x with the tab centres.
 */
#include "ui/modules/widgets/scrollable_tab_bar.h"

#include "ui/modules/widgets/tab_button.h"
#include "ui/skin/skin_manager.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

const QString TAB_DRAG_TEXT = QStringLiteral("tab_drag");

// A drag is treated as a tab drag only when its text is exactly TAB_DRAG_TEXT; the drag handlers
// refuse any other payload.
bool is_tab_drag(const QMimeData *mime)
{
    return mime && mime->hasText() && mime->text() == TAB_DRAG_TEXT;
}

// Integer division rounding toward minus infinity.
int floor_half(int value)
{
    // Plain division would truncate toward zero; here -3 gives -2 rather than -1, and 120 gives
    // 60.
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

} // namespace

ScrollableTabBar::ScrollableTabBar(QWidget *parent)
    : ThemedWidget(parent), m_scroll(new QScrollArea(this)), m_content(new QWidget)
{
    setFixedHeight(28);
    setAttribute(Qt::WA_StyledBackground);
    setAcceptDrops(true);

    m_layout = new QHBoxLayout(m_content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);
    // The trailing stretch keeps the tabs packed to the left; addTab inserts before it, at count()
    // - 1.
    m_layout->addStretch(1);

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content is resized to the viewport but not below what its layout needs, so there is only
    // a scroll range once the tabs overflow.
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_content);
    // The scroll area would consume wheel events itself; the strip has its own rule.
    m_scroll->viewport()->installEventFilter(this);
    m_scroll->installEventFilter(this);
    // The scroll range grows with the content: a tab revealed before that cannot be scrolled to.
    m_content->installEventFilter(this);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_scroll);
    apply_style();
}

int ScrollableTabBar::addTab(const QString &title)
{
    auto *tab = new TabButton(title, m_content);
    m_layout->insertWidget(m_layout->count() - 1, tab);
    m_tabs.append(tab);
    bind(tab);
    return count() - 1;
}

void ScrollableTabBar::bind(TabButton *tab)
{
    // The index is looked up when a signal fires, so shifts never leave a stale binding.
    auto index_of = [this, tab]() { return static_cast<int>(m_tabs.indexOf(tab)); };
    connect(tab, &TabButton::clicked, this, [this, index_of]() {
        const int i = index_of();
        if (i >= 0)
            Q_EMIT tab_clicked(i);
    });
    connect(tab, &TabButton::close_clicked, this, [this, index_of]() {
        const int i = index_of();
        if (i >= 0)
            Q_EMIT tab_close_clicked(i);
    });
    connect(tab, &TabButton::close_others_clicked, this, [this, index_of]() {
        const int i = index_of();
        if (i >= 0)
            Q_EMIT tab_close_others_clicked(i);
    });
    connect(tab, &TabButton::close_all_clicked, this, &ScrollableTabBar::tab_close_all_clicked);
    connect(tab, &TabButton::reveal_in_finder_clicked, this, [this, index_of]() {
        const int i = index_of();
        if (i >= 0)
            Q_EMIT tab_reveal_in_finder_clicked(i);
    });
    // m_dragged is a QPointer, so a tab deleted mid-drag reads as null rather than dangling.
    connect(tab, &TabButton::drag_started, this, [this](TabButton *t) { m_dragged = t; });
    connect(tab, &TabButton::drag_finished, this, [this](TabButton *t) {
        if (m_dragged == t)
            m_dragged.clear();
    });
}

void ScrollableTabBar::removeTab(int index)
{
    if (index < 0 || index >= count())
        return;
    // Taken out of m_tabs first, so any later signal from it finds no index and is dropped by the
    // bind lambdas.
    TabButton *tab = m_tabs.takeAt(index);
    m_layout->removeWidget(tab);
    tab->hide();
    tab->disconnect(this);
    tab->deleteLater();
    if (m_dragged == tab)
        m_dragged.clear();
    // With current 2 of 3 tabs and tab 2 removed, current becomes 1; with no tabs left it becomes
    // -1.
    if (m_current >= count())
        m_current = count() - 1;
    // Exactly the tab at the current index is marked; the shift may have moved another there.
    for (int i = 0; i < count(); ++i)
        m_tabs[i]->setSelected(i == m_current);
    reveal_current_later();
}

void ScrollableTabBar::setCurrentIndex(int index)
{
    // -1 is accepted and clears the selection without scrolling; setting the same index again does
    // nothing.
    if (index == m_current || index < -1 || index >= count())
        return;
    if (m_current >= 0 && m_current < count())
        m_tabs[m_current]->setSelected(false);
    m_current = index;
    if (index >= 0) {
        m_tabs[index]->setSelected(true);
        reveal_current_later();
    }
}

void ScrollableTabBar::reveal_current_later()
{
    // Changes made in one pass of the event loop share a single queued reveal.
    if (m_reveal_queued)
        return;
    m_reveal_queued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_reveal_queued = false;
            reveal_current();
        },
        Qt::QueuedConnection);
}

void ScrollableTabBar::reveal_current()
{
    // A hidden strip has no real geometry; showEvent queues the reveal again once the strip is
    // shown.
    if (m_current < 0 || m_current >= count() || !isVisible())
        return;
    // The layouts waiting to run place the tab and size the strip's content and scroll range.
    QCoreApplication::sendPostedEvents(m_content, QEvent::LayoutRequest);
    m_layout->activate();
    QCoreApplication::sendPostedEvents(m_scroll, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(m_scroll->viewport(), QEvent::LayoutRequest);
    m_scroll->ensureWidgetVisible(m_tabs[m_current], 0, 0);
}

void ScrollableTabBar::showEvent(QShowEvent *event)
{
    ThemedWidget::showEvent(event);
    reveal_current_later();
}

QString ScrollableTabBar::tabText(int index) const
{
    return index >= 0 && index < count() ? m_tabs[index]->title() : QString();
}

void ScrollableTabBar::setTabText(int index, const QString &text)
{
    if (index >= 0 && index < count())
        m_tabs[index]->setTitle(text);
}

TabButton *ScrollableTabBar::tab_button(int index) const
{
    return index >= 0 && index < count() ? m_tabs[index] : nullptr;
}

int ScrollableTabBar::scroll_value() const
{
    return m_scroll->horizontalScrollBar()->value();
}

void ScrollableTabBar::on_theme_changed()
{
    apply_style();
}

void ScrollableTabBar::apply_style()
{
    const QString bg = get_color(QStringLiteral("bg_secondary"));
    setStyleSheet(QStringLiteral("ScrollableTabBar, QScrollArea { background-color: %1;"
                                 " border: none; }")
                      .arg(bg));
    m_content->setStyleSheet(QStringLiteral("background-color: %1;").arg(bg));
}

void ScrollableTabBar::scroll_by_wheel(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // Horizontal wheel movement is used when present and vertical otherwise, so a plain mouse
    // wheel also scrolls the strip.
    const int d = delta.x() != 0 ? delta.x() : delta.y();
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    // A delta of 120 moves the bar back 60 pixels, so turning the wheel away scrolls left;
    // setValue clamps the result to the range.
    bar->setValue(bar->value() - floor_half(d));
    event->accept();
}

void ScrollableTabBar::wheelEvent(QWheelEvent *event)
{
    scroll_by_wheel(event);
}

bool ScrollableTabBar::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport resizes when the strip narrows or widens, and the content when tabs come or go;
    // either can move the current tab out of view.
    if (event->type() == QEvent::Resize && (watched == m_scroll->viewport() || watched == m_content))
        reveal_current_later();
    if (event->type() == QEvent::Wheel &&
        (watched == m_scroll || watched == m_scroll->viewport())) {
        scroll_by_wheel(static_cast<QWheelEvent *>(event));
        return true;
    }
    return ThemedWidget::eventFilter(watched, event);
}

void ScrollableTabBar::dragEnterEvent(QDragEnterEvent *event)
{
    if (is_tab_drag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ScrollableTabBar::dragMoveEvent(QDragMoveEvent *event)
{
    if (is_tab_drag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ScrollableTabBar::dropEvent(QDropEvent *event)
{
    // A tab of another strip is unknown here, so it is never taken in.
    if (!is_tab_drag(event->mimeData()) || !m_dragged || m_tabs.indexOf(m_dragged) < 0) {
        event->ignore();
        return;
    }
    drop_dragged_tab_at(event->position().toPoint().x());
    event->acceptProposedAction();
}

void ScrollableTabBar::drop_dragged_tab_at(int x)
{
    const int from = m_dragged ? static_cast<int>(m_tabs.indexOf(m_dragged)) : -1;
    if (from < 0)
        return;
    // The target is the first tab whose centre lies right of x. With centres at 50, 150 and 250
    // and the dragged tab at 0, x = 200 gives target 2 and so to = 1, because the dragged tab is
    // taken out before it is reinserted; x = 300 finds no centre and sends the tab to the end.
    int target = -1;
    for (int i = 0; i < count(); ++i) {
        const QWidget *tab = m_tabs[i];
        // Centres are mapped into this widget, the same coordinates as the drop position, so the
        // scroll offset is already counted.
        const int centre = tab->mapTo(this, QPoint(tab->width() / 2, 0)).x();
        if (centre > x) {
            target = i;
            break;
        }
    }
    int to = count() - 1;
    if (target >= 0)
        to = target > from ? target - 1 : target;
    if (to != from)
        move_tab(from, to);
}

void ScrollableTabBar::move_tab(int from, int to)
{
    // m_tabs and the layout take the same indices; the stretch stays last because to is at most
    // count() - 1.
    TabButton *tab = m_tabs.takeAt(from);
    m_tabs.insert(to, tab);
    m_layout->removeWidget(tab);
    m_layout->insertWidget(to, tab);

    // The selection flags stay on the buttons, so only the index moves. Moving 0 to 2 with current
    // 1 makes current 0; moving 2 to 0 with current 0 makes it 1.
    if (m_current == from)
        m_current = to;
    else if (from < to && m_current > from && m_current <= to)
        --m_current;
    else if (to < from && m_current >= to && m_current < from)
        ++m_current;
    Q_EMIT tab_moved(from, to);
}
