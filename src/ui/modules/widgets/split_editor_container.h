#pragma once

#include "ui/base/themed_widget.h"
#include "ui/modules/widgets/editor_group.h"

#include <QList>
#include <QPointer>
#include <QString>

class ClosableTabWidget;
class LuaEditorWidget;
class QScrollArea;
class QSplitter;

// The editor area: up to four editor groups side by side. One group is active; the window's
// commands and the opening of files address its current page, and the tab-widget calls at the
// bottom answer for its tabs, so callers written for a single tab widget keep working. A tab click,
// the keyboard focus entering a page's text (a click or typing there), a removal that moves a
// group's selection, a split and a group's removal change the active group.
class SplitEditorContainer : public ThemedWidget
{
    Q_OBJECT

public:
    static constexpr int MAX_GROUPS = 4;

    explicit SplitEditorContainer(QWidget *parent = nullptr);

    // A new group at the right end with a view of the active page (or an untitled page), made
    // active; null at MAX_GROUPS.
    EditorGroup *split_right();
    // Asks first when the group holds unsaved pages; never closes the last group.
    void close_active_group();
    bool can_split() const { return m_groups.size() < MAX_GROUPS; }
    bool can_close_group() const { return m_groups.size() > 1; }

    EditorGroup *active_group() const { return m_active; }
    QList<EditorGroup *> groups() const { return m_groups; }
    int group_count() const { return int(m_groups.size()); }
    // Every page of every group, group by group, in tab order.
    QList<LuaEditorWidget *> all_editors() const;

    LuaEditorWidget *current_editor() const;
    LuaEditorWidget *new_editor();
    bool open_file(const QString &path, QString *error = nullptr);
    bool close_current_tab();

    // The active group's tab widget and its calls; without one, null, 0 or -1.
    ClosableTabWidget *tabs() const;
    int count() const;
    QWidget *currentWidget() const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    QWidget *widget(int index) const;
    int indexOf(QWidget *widget) const;
    QString tabText(int index) const;
    void setTabText(int index, const QString &text);
    int addTab(QWidget *widget, const QString &title);
    void removeTab(int index);

    QSplitter *splitter() const { return m_splitter; }
    // The sideways-scrolling area round the splitter.
    QScrollArea *scroll_area() const { return m_scroll; }

Q_SIGNALS:
    void editor_modified(LuaEditorWidget *page, bool modified);
    void file_opened(const QString &path);
    void current_editor_changed();
    void group_count_changed(int count);
    void currentChanged(int index);

private:
    EditorGroup *add_group();
    void remove_group(EditorGroup *group);
    void set_active(EditorGroup *group);
    void reveal_active_later();
    void group_current_changed(EditorGroup *group);
    void group_became_empty(EditorGroup *group);
    void update_group_flags();

    QScrollArea *m_scroll = nullptr;
    QSplitter *m_splitter = nullptr;
    QList<EditorGroup *> m_groups;
    QPointer<EditorGroup> m_active;
};
