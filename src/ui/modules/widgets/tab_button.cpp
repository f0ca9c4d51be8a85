/*
 * Implements one tab: a title label and a close button in a fixed-height frame, restyled from skin
 * colours whenever the selection or the theme changes. A left press selects the tab at once by
 * emitting clicked and records where the press began. If the button stays held and the pointer
 * travels more than 10 pixels, the tab starts a move-only drag that carries a picture of itself,
 * announced by drag_started before it runs and drag_finished after it ends. A right click shows a
 * menu whose actions only re-emit this tab's signals, leaving the owner to act on them.
 */
#include "ui/modules/widgets/tab_button.h"

#include "ui/modules/widgets/close_button.h"
#include "ui/skin/skin_manager.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

TabButton::TabButton(const QString &title, QWidget *parent)
    : ThemedFrame(parent), m_title(title), m_label(new QLabel(title, this)),
      m_close(new CloseButton(this))
{
    // The style sheet in apply_style selects QFrame#TabButton, so without this name the background
    // and rounded top corners would not apply.
    setObjectName(QStringLiteral("TabButton"));
    setFixedHeight(28);
    setCursor(Qt::PointingHandCursor);
    m_close->setCursor(Qt::PointingHandCursor);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 6, 0);
    layout->setSpacing(8);
    layout->addWidget(m_label);
    layout->addWidget(m_close);

    // The close button's click is forwarded as this tab's own signal, so the owner needs to listen
    // only to the tab.
    connect(m_close, &CloseButton::clicked, this, &TabButton::close_clicked);
    // m_selected starts false here, so a new tab is drawn unselected until setSelected(true).
    apply_style();
}

void TabButton::setSelected(bool selected)
{
    // Returns early on an unchanged state, so the three style sheets are not rebuilt when nothing
    // changed.
    if (m_selected == selected)
        return;
    m_selected = selected;
    apply_style();
}

void TabButton::setTitle(const QString &text)
{
    m_title = text;
    m_label->setText(text);
}

void TabButton::on_theme_changed()
{
    apply_style();
}

void TabButton::apply_style()
{
    // Selected tabs take the selection tokens and a bold title; the others take the tertiary
    // background and normal weight.
    const QString bg =
        get_color(m_selected ? QStringLiteral("bg_selected") : QStringLiteral("bg_tertiary"));
    const QString fg =
        get_color(m_selected ? QStringLiteral("fg_selected") : QStringLiteral("fg_primary"));
    setStyleSheet(QStringLiteral("QFrame#TabButton { background-color: %1; border: none;"
                                 " border-top-left-radius: 4px; border-top-right-radius: 4px; }")
                      .arg(bg));
    m_label->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 12px; font-weight: %2;"
                       " background: transparent; }")
            .arg(fg, m_selected ? QStringLiteral("bold") : QStringLiteral("normal")));
    // Only the resting close-button colours follow the selection; the hover tokens are the same
    // for selected and unselected tabs.
    m_close->set_colors(get_color(m_selected ? QStringLiteral("tab_close_selected_fg")
                                             : QStringLiteral("tab_close_fg")),
                        get_color(QStringLiteral("tab_close_hover_fg")),
                        get_color(m_selected ? QStringLiteral("tab_close_selected_bg")
                                             : QStringLiteral("tab_close_bg")),
                        get_color(QStringLiteral("tab_close_hover_bg")));
}

void TabButton::mousePressEvent(QMouseEvent *event)
{
    // clicked fires on the press rather than the release, so the tab is already selected when a
    // drag starts from it.
    if (event->button() == Qt::LeftButton) {
        m_drag_start = event->position().toPoint();
        Q_EMIT clicked();
        event->accept();
        return;
    }
    ThemedFrame::mousePressEvent(event);
}

void TabButton::mouseMoveEvent(QMouseEvent *event)
{
    // Needs the left button held, a recorded press, and a Manhattan distance above 10. For
    // example, a move from (5,5) to (12,9) gives 7+4 = 11 and starts a drag, while (10,9) gives 9
    // and does not.
    if ((event->buttons() & Qt::LeftButton) && m_drag_start &&
        (event->position().toPoint() - *m_drag_start).manhattanLength() > 10) {
        // The origin is cleared first, so further move events during the same press cannot start a
        // second drag.
        m_drag_start.reset();
        start_drag();
        return;
    }
    ThemedFrame::mouseMoveEvent(event);
}

void TabButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A release forgets the press, so moving later without a new press never starts a drag.
    m_drag_start.reset();
    ThemedFrame::mouseReleaseEvent(event);
}

void TabButton::start_drag()
{
    // exec runs a nested event loop in which the drop handler may delete this tab; the guarded
    // pointer tells afterwards whether it still exists.
    QPointer<TabButton> self(this);
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    // The payload is only a fixed marker text; which tab is moving is reported through
    // drag_started.
    mime->setText(QStringLiteral("tab_drag"));
    drag->setMimeData(mime);
    // The drag image is a snapshot of the tab, held at its centre.
    drag->setPixmap(grab());
    drag->setHotSpot(rect().center());
    // Emitted before exec, so listeners already know the dragged tab while the drop is handled.
    Q_EMIT drag_started(this);
    // Blocks until the drop or a cancel, and offers only a move.
    drag->exec(Qt::MoveAction);
    // The drop may have reordered or even removed this tab while the drag ran.
    if (self)
        Q_EMIT drag_finished(this);
}

QMenu *TabButton::create_context_menu(QWidget *parent)
{
    // The colours are read once, when the menu is created; a menu that is kept does not follow
    // later theme switches.
    auto *menu = new QMenu(parent);
    menu->setStyleSheet(
        QStringLiteral("QMenu { background-color: %1; color: %2; border: 1px solid %3; }"
                       "QMenu::item:selected { background-color: %4; }")
            .arg(get_color(QStringLiteral("bg_secondary")), get_color(QStringLiteral("fg_primary")),
                 get_color(QStringLiteral("border")), get_color(QStringLiteral("bg_hover"))));
    // Each action only re-emits a signal of this tab; acting on it is left to whoever listens.
    connect(menu->addAction(QStringLiteral("关闭")), &QAction::triggered, this,
            &TabButton::close_clicked);
    connect(menu->addAction(QStringLiteral("关闭其他")), &QAction::triggered, this,
            &TabButton::close_others_clicked);
    connect(menu->addAction(QStringLiteral("关闭全部")), &QAction::triggered, this,
            &TabButton::close_all_clicked);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("在 Finder 中显示")), &QAction::triggered, this,
            &TabButton::reveal_in_finder_clicked);
    return menu;
}

void TabButton::contextMenuEvent(QContextMenuEvent *event)
{
    QPointer<QMenu> menu = create_context_menu(this);
    // Blocks until an entry is chosen or the menu is dismissed; the chosen action's handler runs
    // inside this call.
    menu->exec(event->globalPos());
    // An action may have closed this tab; the menu is a child and goes with it then.
    if (menu)
        menu->deleteLater();
    // Accepted, so the event does not travel on to the parent widget.
    event->accept();
}
