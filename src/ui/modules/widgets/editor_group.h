#pragma once

#include "ui/base/filled_widget.h"

#include <QString>

class ClosableTabWidget;
class LuaEditorWidget;
class QMenu;
class QToolButton;

// One column of the editor area: a tab widget of editor pages with a "⋯" menu at the end of its
// tab strip. It asks about unsaved pages before closing them; the container decides whether the
// group may split or close and what happens when it runs empty.
class EditorGroup : public FilledWidget
{
    Q_OBJECT

public:
    explicit EditorGroup(QWidget *parent = nullptr);

    // Adds the page as the current tab; answers its index.
    int add_editor(LuaEditorWidget *page, const QString &title);
    LuaEditorWidget *new_editor();
    // Selects the tab already showing `path`, or opens the file in a new page. False (and nothing
    // added, `error` saying why) when the file cannot be read.
    bool open_file(const QString &path, QString *error = nullptr);
    // A new page showing `source`'s document.
    bool open_shared(LuaEditorWidget *source);

    // Asks about an unsaved page first; false when the tab stayed (cancelled, or the save failed
    // or was cancelled).
    bool close_tab(int index);
    bool close_current_tab();

    ClosableTabWidget *tabs() const { return m_tabs; }
    QToolButton *more_button() const { return m_more; }
    LuaEditorWidget *current_editor() const;
    LuaEditorWidget *editor(int index) const;
    int count() const;
    bool is_empty() const { return count() == 0; }
    bool has_modified_pages() const;

    void set_can_split(bool can) { m_can_split = can; }
    void set_can_close(bool can) { m_can_close = can; }
    bool can_split() const { return m_can_split; }
    bool can_close() const { return m_can_close; }

    // The "⋯" menu as it would open now (the caller owns it).
    QMenu *build_more_menu();

    // Text columns a group keeps at least, whatever the row of groups asks of it.
    static constexpr int MIN_TEXT_COLUMNS = 40;
    // Room for that many columns of the code font beside the current page's margins, minimap,
    // scroll bar and outline pane.
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void split_requested(EditorGroup *group);
    void close_group_requested(EditorGroup *group);
    void editor_modified(LuaEditorWidget *page, bool modified);
    void file_opened(const QString &path);
    void current_changed(EditorGroup *group);
    // The text of one of the group's pages took the keyboard focus.
    void focused(EditorGroup *group);
    void became_empty(EditorGroup *group);

protected:
    void on_theme_changed() override;

private:
    void page_modified(LuaEditorWidget *page, bool modified);
    void page_path_changed(LuaEditorWidget *page, const QString &path);
    // Whether closing this page could lose its text.
    bool needs_save_question(const LuaEditorWidget *page) const;
    bool settle_unsaved(LuaEditorWidget *page);
    void reveal_in_file_manager(int index);
    void show_more_menu();

    ClosableTabWidget *m_tabs = nullptr;
    QToolButton *m_more = nullptr;
    bool m_can_split = true;
    bool m_can_close = false;
};
