#pragma once

#include "ui/base/filled_widget.h"
#include "ui/modules/widgets/page_saving.h"

#include <QString>

class EditorGroup;
class LuaEditorWidget;
class QSplitter;
class ScriptToolBar;
class SplitEditorContainer;

// The script half of the window: the script toolbar over a vertical split of the editor groups
// and the log. Toolbar clicks become operations on the current page or requests to the window
// (run, stop, syntax check and encrypt carry the page's text; find, replace and go to line are
// the toolbar's own signals).
class LeftPanel : public FilledWidget
{
    Q_OBJECT

public:
    explicit LeftPanel(QWidget *parent = nullptr);

    // Opens the file in the active group; false, with an error line in the log, when it cannot.
    bool open_file(const QString &path);
    bool close_current_tab();
    LuaEditorWidget *current_editor() const;

    ScriptToolBar *toolbar() const { return m_toolbar; }
    SplitEditorContainer *editor_container() const { return m_editors; }
    SplitEditorContainer *editors_tab() const { return m_editors; }
    // The lower half of the split; null until the window hands one over.
    QWidget *log_panel() const { return m_log_panel; }
    // Puts `panel` (owned from now on) under the editors in place of the one before.
    void set_log_panel(QWidget *panel);

    EditorGroup *split_editor_right();
    void close_editor_group();
    bool can_split_editor() const;
    bool can_close_editor_group() const;

    // The toolbar's and the window's file commands.
    LuaEditorWidget *new_file();
    void open_file_dialog();
    // Saves the current page to its path, asking for one when it has none. A failure leaves a
    // line in the log.
    page_saving::Result save_current();
    page_saving::Result save_current_as();
    // Saves the current page in another encoding, which it keeps from then on.
    page_saving::Result save_current_in(const text_file::TextFormat &format);

    void update_toolbar_state();

Q_SIGNALS:
    void run_requested(const QString &text);
    void stop_requested();
    void syntax_check_requested(const QString &text);
    void encrypt_requested(const QString &text, const QString &path);
    void file_opened(const QString &path);

private:
    page_saving::Result save(LuaEditorWidget *page, const QString &title, bool always_ask,
                             const std::optional<text_file::TextFormat> &format = std::nullopt);

    ScriptToolBar *m_toolbar = nullptr;
    QSplitter *m_splitter = nullptr;
    SplitEditorContainer *m_editors = nullptr;
    QWidget *m_log_panel = nullptr;
};
