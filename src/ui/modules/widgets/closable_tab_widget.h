#pragma once

#include "ui/base/themed_widget.h"

#include <QList>
#include <QString>

#include <functional>

class QHBoxLayout;
class QStackedWidget;
class ScrollableTabBar;

// Tab strip plus page stack. It never decides about closing: it reports close requests, and the
// owner removes the tab when it agrees (or asks closeTab(), which honours the tab's callback).
class ClosableTabWidget : public ThemedWidget
{
    Q_OBJECT

public:
    // Returns false to keep the tab open.
    using CloseCallback = std::function<bool()>;

    explicit ClosableTabWidget(QWidget *parent = nullptr);

    int addTab(QWidget *widget, const QString &title, CloseCallback close_callback = {});
    // The page leaves the stack but is not destroyed: its owner decides.
    void removeTab(int index);
    bool closeTab(int index);
    bool closeCurrentTab();

    int currentIndex() const;
    void setCurrentIndex(int index);
    QWidget *currentWidget() const;
    QWidget *widget(int index) const;
    int count() const { return static_cast<int>(m_pages.size()); }
    QString tabText(int index) const;
    void setTabText(int index, const QString &text);
    int indexOf(QWidget *widget) const;

    // A widget at the right end of the tab strip's row (owned by the tab widget from now on).
    void setCornerWidget(QWidget *widget);

    ScrollableTabBar *tab_bar() const { return m_bar; }
    QStackedWidget *stack() const { return m_stack; }

Q_SIGNALS:
    void currentChanged(int index);
    void tabCloseRequested(int index);
    void tabWillClose(int index);
    void tabDidClose(int index);
    void tabMoved(int from, int to);
    void revealInFinderRequested(int index);

protected:
    void on_theme_changed() override;

private:
    void apply_style();
    void on_tab_clicked(int index);
    void close_others(int keep);
    void close_all();
    void on_tab_moved(int from, int to);

    ScrollableTabBar *m_bar = nullptr;
    QHBoxLayout *m_bar_row = nullptr;
    QStackedWidget *m_stack = nullptr;
    QList<QWidget *> m_pages;
    QList<CloseCallback> m_callbacks;
};
