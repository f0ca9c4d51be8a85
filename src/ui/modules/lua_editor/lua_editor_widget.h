#pragma once

#include "core/editor/text_file.h"
#include "ui/base/filled_widget.h"

#include <Qsci/qscidocument.h>

#include <QString>

#include <memory>
#include <optional>

class CodeTreeWidget;
class LuaEditor;
class MiniMap;
class QScrollBar;
class QSplitter;

// One editor tab: the outline pane (hidden at first, and built when first shown), the LuaEditor,
// the minimap and a scroll bar of the page's own, which mirrors the editor's (switched off)
// vertical bar. The page keeps the
// file path that saving uses; a page made a view of another page's document (a split) takes that
// page's path and shares its text, undo history and modified state.
class LuaEditorWidget : public FilledWidget
{
    Q_OBJECT

public:
    explicit LuaEditorWidget(QWidget *parent = nullptr);
    ~LuaEditorWidget() override;

    LuaEditor *editor() const { return m_editor; }
    // The outline pane, built on first use.
    CodeTreeWidget *code_tree();
    MiniMap *minimap() const { return m_minimap; }
    QScrollBar *scroll_bar() const { return m_scroll_bar; }

    QString file_path() const { return m_file_path; }
    // Sets the page's and the editor's path and tells it.
    void set_file_path(const QString &path);
    bool is_modified() const;

    // False (text and path untouched) when the editor cannot read the file.
    bool load_file(const QString &path);
    // To `path`, else to the page's path; false without either, or when writing fails (the path
    // stays). last_save_error() then says why.
    bool save_file(const QString &path = QString());
    QString last_save_error() const { return m_save_error; }
    // The same, written in another encoding or with other line ends, which the text keeps.
    bool save_file_as(const QString &path, const text_file::TextFormat &format);

    QString get_text() const;
    QString get_content() const { return get_text(); }
    void set_text(const QString &text);

    // Shows `other`'s document from now on and takes its path.
    void share_document_from(LuaEditorWidget *other);
    bool is_shared_document() const { return m_shared_document; }
    QsciDocument get_document() const;
    // Another live page shows this page's document (so closing this one loses no text).
    bool document_shown_elsewhere() const { return m_document_views.use_count() > 1; }
    // Stops counting as a view of its document and deletes the page later: for a page being
    // closed, so the views left behind know at once that they are alone.
    void discard();

    void show_minimap();
    void toggle_minimap();
    bool minimap_visible() const;

    void show_code_tree();
    void hide_code_tree();
    void toggle_code_tree();
    bool code_tree_visible() const { return m_code_tree_visible; }

Q_SIGNALS:
    void file_path_changed(const QString &path);
    void modification_changed(bool modified);
    // The page's text took the keyboard focus.
    void editor_focused();

private:
    void build_layout();
    void release_split_key();
    void mirror_scroll_bar();
    void goto_outline_line(int line);
    bool save_to(const QString &path, const std::optional<text_file::TextFormat> &format);

    LuaEditor *m_editor = nullptr;
    CodeTreeWidget *m_code_tree = nullptr;
    MiniMap *m_minimap = nullptr;
    QScrollBar *m_scroll_bar = nullptr;
    QSplitter *m_splitter = nullptr;
    QString m_file_path;
    QString m_save_error;
    bool m_shared_document = false;
    bool m_code_tree_visible = false;
    // One token per document, held by every page that shows it.
    std::shared_ptr<const int> m_document_views;
};
