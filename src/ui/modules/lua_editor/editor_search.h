#pragma once

#include <QString>

class QsciScintilla;

// Find, replace and go-to-line on any QScintilla editor: what the window's find dialog and
// go-to-line command run against the current editor. Plain text is searched by the component;
// regular expressions by regex_search (Perl syntax, "\1" in a replacement is the first group,
// a pattern that does not compile is reported as such).
namespace editor_search {

struct SearchQuery
{
    QString text;
    bool case_sensitive = false;
    bool whole_word = false;
    bool regex = false;
};

// What the dialog's status line shows after an operation.
struct SearchOutcome
{
    bool found = false; // a match was found (find, replace) or at least one replaced (replace all)
    QString status;
    bool error = false;
    int line = 0;     // 1-based line of the cursor after a successful find
    int replaced = 0; // replacements made
};

// Forward from the cursor, wrapping at the end; selects the match and shows it.
SearchOutcome find_next(QsciScintilla *editor, const SearchQuery &query);
// Backward from the start of the selection (the cursor when nothing is selected), wrapping.
SearchOutcome find_prev(QsciScintilla *editor, const SearchQuery &query);
// Replaces the selection when it is a match of the query, then finds the next match.
SearchOutcome replace_one(QsciScintilla *editor, const SearchQuery &query,
                          const QString &replacement);
// Every match from the top, in one undo step, without scrolling; always ends, also for patterns
// that match empty text.
SearchOutcome replace_all(QsciScintilla *editor, const SearchQuery &query,
                          const QString &replacement);

// Caret to the start of the 1-based line (clamped to the document), scrolled into view.
void goto_line(QsciScintilla *editor, int line);

} // namespace editor_search
