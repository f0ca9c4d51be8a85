#pragma once

#include "core/outline/code_symbol.h"
#include "ui/base/themed_widget.h"

#include <Qsci/qsciscintilla.h>

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

class BackgroundOutline;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// The outline pane of an editor page: the modules, functions and tables of the page's Lua text
// under three group headings; a double-click on an entry asks to go to its line.
//
// update_symbols() parses at once. Bound to an editor with set_editor(), the pane also follows
// the text by itself while it is shown: edits are folded into one refresh after a short pause,
// parsed off the GUI thread, and the tree is rebuilt only when the outline actually changed, so
// typing in a long document never waits for it. A hidden pane catches up when it is shown again.
class CodeTreeWidget : public ThemedWidget
{
    Q_OBJECT

public:
    static constexpr int UPDATE_DELAY_MS = 200;

    explicit CodeTreeWidget(QWidget *parent = nullptr);
    ~CodeTreeWidget() override;

    // Parses the text now and shows its outline.
    void update_symbols(const QString &text);
    // Empties the list and the tree.
    void clear();
    QList<CodeSymbol> symbols() const { return m_symbols; }

    // Follows this editor's text (not owned); null stops following.
    void set_editor(QsciScintilla *editor);
    // Whether a refresh is waiting or being parsed.
    bool is_refreshing() const;

    QTreeWidget *tree() const { return m_tree; }

Q_SIGNALS:
    // 1-based.
    void goto_line(int line);

protected:
    void showEvent(QShowEvent *event) override;
    void on_theme_changed() override;

private:
    void show_symbols(const QList<CodeSymbol> &symbols);
    void rebuild_tree();
    void text_changed();
    void refresh_from_editor();

    QList<CodeSymbol> m_symbols;
    QLabel *m_title = nullptr;
    QTreeWidget *m_tree = nullptr;
    QPointer<QsciScintilla> m_editor;
    QList<QMetaObject::Connection> m_connections;
    BackgroundOutline *m_background = nullptr;
    QTimer m_refresh_timer;
    bool m_stale = false;
};
