#pragma once

#include "core/editor/completion_item.h"
#include "core/editor/text_file.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class CompletionPopup;
class LuaLexer;
class QsciAPIs;
class QTimer;

// The text component of every editor tab: a QsciScintilla with the Lua lexer, line numbers,
// folding, brace matching, auto-closing pairs, line commands, bookmarks, a same-word highlight,
// whitespace marks of its own and the completion popup. Colours follow both the UI theme and
// the editor colour theme. Lines and columns are 0-based; columns count characters.
class LuaEditor : public QsciScintilla
{
    Q_OBJECT

public:
    static constexpr int BOOKMARK_MARKER = 1;
    static constexpr int SELECTION_INDICATOR = 9;
    // Auto-closing pairs, opener and closer.
    static const QList<QPair<QChar, QChar>> BRACKET_PAIRS;

    explicit LuaEditor(QWidget *parent = nullptr);
    ~LuaEditor() override;

    // Lines longer than this (in characters) are not edited here: the file is refused.
    static constexpr qsizetype MAX_LINE_LENGTH = 128 * 1024;

    // Replaces the text with the file's content (UTF-8 or GB18030, line ends made LF) and keeps
    // the file's format for saving. On success the path becomes the file path and the modified
    // state is cleared; on failure a console line, false, and nothing changes.
    bool load_file(const QString &path);
    // Writes the text to `path`, or to the file path when none is given (false when neither
    // exists), in the format the file was read in (UTF-8 with LF for a new text). On success the
    // written path becomes the file path and the modified state clears.
    bool save_file(const QString &path = QString());
    // The same, in another format, which the text keeps from then on.
    bool save_file_as(const QString &path, const text_file::TextFormat &format);
    // How a save writes the text: encoding, byte-order mark, line ending.
    text_file::TextFormat text_format() const { return *m_format; }
    // A view of another editor's document saves as that one does (the format is the document's).
    void share_format_with(const LuaEditor *other);
    // Why the last load or save failed.
    QString last_error() const { return m_last_error; }
    QString file_path() const { return m_file_path; }
    // Changes nothing but the field.
    void set_file_path(const QString &path) { m_file_path = path; }
    bool is_modified() const { return isModified(); }

    LuaLexer *lua_lexer() const { return m_lexer; }
    QsciAPIs *api_words() const { return m_api; }
    // Made when first shown (it is a window of its own, costly to build for every editor).
    CompletionPopup *completion_popup();
    QColor whitespace_mark_color() const { return m_whitespace_color; }
    bool whitespace_marks_shown() const { return m_show_whitespace; }

    // Editing commands, each bound to its registry id.
    void fold_current();
    void unfold_current();
    void fold_all_points();
    void unfold_top_level();
    void toggle_bookmark();
    void next_bookmark();
    void prev_bookmark();
    void duplicate_line();
    void delete_line();
    void join_lines();
    void move_line_up();
    void move_line_down();
    void select_line();
    void toggle_comment();
    void indent_lines();
    void unindent_lines();
    void zoom_in();
    void zoom_out();
    void zoom_reset();
    void goto_matching_bracket();

    // Colours, fonts and styles from the current UI theme and editor colour theme.
    void apply_theme();

Q_SIGNALS:
    void text_changed();
    void cursor_position_changed(int line, int column);
    void modification_changed(bool modified);
    // The save key was pressed and the window offers no save command.
    void save_requested();
    // The text took the keyboard focus (a click into it, or a move of the focus).
    void focus_received();

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void set_up_component();
    void set_up_api_words();
    void relay_signals();
    void bind_shortcuts();
    void set_up_completion();

    // Key handling (lua_editor_keys.cpp).
    bool claims_key(const QKeyEvent *e) const;
    bool is_save_key(const QKeyEvent *e) const;
    void run_save_command();
    bool handle_key(QKeyEvent *e);
    bool handle_tab(QKeyEvent *e);
    bool pairs_here(QChar opener);
    bool type_opener(QChar opener, QChar closer);
    bool step_over_closer(QChar closer);
    bool delete_pair();

    // Completion (lua_editor_completion.cpp).
    bool completion_hook(QKeyEvent *e);
    void schedule_completion_update(const QKeyEvent *e);
    void run_completion_update();
    QString current_prefix() const;
    void insert_completion(const CompletionItem &item);
    // Hides the list and drops a pending show: the caret left the word the list is for.
    void cancel_completion();
    void caret_moved();

    // Same-word highlight and whitespace marks (lua_editor_highlight.cpp).
    void on_selection_changed();
    void highlight_word();
    void clear_word_highlight();
    void paint_whitespace_marks();

    // Theme steps (lua_editor_theme.cpp).
    void set_style_backgrounds();
    void fit_line_number_margin();
    void apply_margin_and_brace_colors();
    void restyle();

    // Line helpers (lua_editor_commands.cpp).
    int caret_line() const;
    int line_start(int line) const;
    int line_end_with_eol(int line) const;
    void replace_range(int start, int end, const QString &text);
    void affected_lines(int *first, int *last) const;

    QString m_file_path;
    QString m_last_error;
    std::shared_ptr<text_file::TextFormat> m_format = std::make_shared<text_file::TextFormat>();
    LuaLexer *m_lexer = nullptr;
    QsciAPIs *m_api = nullptr;
    CompletionPopup *m_popup = nullptr;
    QList<CompletionItem> m_completion_items;
    QTimer *m_completion_timer = nullptr;
    enum class PendingCompletion
    {
        None,
        Show,
        Refilter
    };
    PendingCompletion m_pending = PendingCompletion::None;
    // Where the caret stood after the last key that typed; a caret anywhere else was moved.
    long m_typed_caret = -1;
    int m_key_depth = 0; // inside keyPressEvent: caret moves there are the key's
    QColor m_whitespace_color;
    bool m_show_whitespace = false;
    bool m_loading = false;
    static constexpr int MIN_LINE_NUMBER_DIGITS = 5;
    int m_margin_digits = 0; // what the line-number margin is sized for; 0 when to be sized
    QString m_highlighted_word; // the word currently highlighted, empty for none
};
