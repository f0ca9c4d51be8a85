#pragma once

#include "ui/base/themed_frame.h"

#include <QPoint>
#include <QString>

#include <optional>

class CloseButton;
class QLabel;
class QMenu;

// One tab of a ScrollableTabBar: title, close button, context menu, and the start of a drag.
class TabButton : public ThemedFrame
{
    Q_OBJECT

public:
    explicit TabButton(const QString &title, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QString title() const { return m_title; }
    void setTitle(const QString &text);

    CloseButton *close_button() const { return m_close; }
    // The context menu with its four entries wired to this tab's signals; the caller owns it.
    QMenu *create_context_menu(QWidget *parent);

Q_SIGNALS:
    void clicked();
    void close_clicked();
    void close_others_clicked();
    void close_all_clicked();
    void reveal_in_finder_clicked();
    void drag_started(TabButton *tab);
    // After the drag has ended, whether dropped or not: the strip forgets the dragged tab.
    void drag_finished(TabButton *tab);

protected:
    void on_theme_changed() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void apply_style();
    void start_drag();

    QString m_title;
    bool m_selected = false;
    std::optional<QPoint> m_drag_start;
    QLabel *m_label = nullptr;
    CloseButton *m_close = nullptr;
};
