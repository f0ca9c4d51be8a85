#pragma once

#include "ui/modules/dialogs/find_replace_dialog.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class QsciScintilla;

// The window's find, replace and go-to-line commands against whichever editor is current. It
// keeps the one find dialog (made on first use, hidden rather than closed) and runs its requests
// through editor_search on the editor the source names at that moment; with no current editor
// every command (and every request from the dialog) does nothing.
class FindCommands : public QObject
{
    Q_OBJECT

public:
    using EditorSource = std::function<QsciScintilla *()>;

    // `window` parents the dialogs.
    FindCommands(QWidget *window, EditorSource current_editor);

    // edit.find / edit.replace: shows the dialog in that mode with the editor's selected text.
    void show_find();
    void show_replace();
    // edit.goto_line: the modal go-to-line dialog at the caret's line.
    void goto_line();

    // Null until the first show.
    FindReplaceDialog *dialog() const { return m_dialog; }

private:
    void show_dialog(bool replace_mode);
    FindReplaceDialog *ensure_dialog();

    QWidget *m_window;
    EditorSource m_current_editor;
    QPointer<FindReplaceDialog> m_dialog;
};
