#pragma once

#include "ui/base/themed_widget.h"

#include <QList>
#include <QPointer>
#include <QString>

class QHBoxLayout;
class QScrollArea;
class TabButton;

// A strip of TabButtons in a horizontally scrolling area. Close buttons are children of their
// tabs, so they scroll with them.
class ScrollableTabBar : public ThemedWidget
{
    Q_OBJECT

public:
    explicit ScrollableTabBar(QWidget *parent = nullptr);

    int addTab(const QString &title);
    void removeTab(int index);
    void setCurrentIndex(int index);
    int currentIndex() const { return m_current; }
    int count() const { return static_cast<int>(m_tabs.size()); }
    QString tabText(int index) const;
    void setTabText(int index, const QString &text);

    TabButton *tab_button(int index) const;
    int scroll_value() const;
    // Place the tab being dragged at the strip's x coordinate; the same rule as a drop.
    void drop_dragged_tab_at(int x);

Q_SIGNALS:
    void tab_clicked(int index);
    void tab_close_clicked(int index);
    void tab_close_others_clicked(int index);
    void tab_close_all_clicked();
    void tab_reveal_in_finder_clicked(int index);
    void tab_moved(int from, int to);

protected:
    void on_theme_changed() override;
    void wheelEvent(QWheelEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Scrolls the current tab into view once the strip has laid out what changed: a tab just
    // added has no place yet, and a strip just narrowed has not moved its tabs.
    void reveal_current_later();
    void reveal_current();
    void apply_style();
    void scroll_by_wheel(QWheelEvent *event);
    void bind(TabButton *tab);
    void move_tab(int from, int to);

    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QHBoxLayout *m_layout = nullptr;
    QList<TabButton *> m_tabs;
    int m_current = -1;
    QPointer<TabButton> m_dragged;
    bool m_reveal_queued = false;
};
