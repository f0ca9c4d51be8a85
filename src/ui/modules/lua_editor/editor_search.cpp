#include "ui/modules/lua_editor/editor_search.h"

#include <Qsci/qsciscintilla.h>

namespace editor_search {

namespace {

using Sci = QsciScintillaBase;

// One search of the query over a target range of the document (backward when from > to).
class Searcher
{
public:
    Searcher(QsciScintilla *editor, const SearchQuery &query)
        : m_editor(editor), m_text(query.text.toUtf8()), m_regex(query.regex)
    {
        if (query.case_sensitive)
            m_flags |= Sci::SCFIND_MATCHCASE;
        if (query.whole_word && !query.regex)
            m_flags |= Sci::SCFIND_WHOLEWORD;
        if (query.regex)
            m_flags |= Sci::SCFIND_REGEXP | Sci::SCFIND_POSIX;
    }

    long length() const { return send(Sci::SCI_GETLENGTH); }

    // Start of the match in [from, to], or -1; match_end() tells where it ends.
    long search(long from, long to)
    {
        send(Sci::SCI_SETTARGETSTART, from);
        send(Sci::SCI_SETTARGETEND, to);
        send(Sci::SCI_SETSEARCHFLAGS, m_flags);
        const long found = m_editor->SendScintilla(Sci::SCI_SEARCHINTARGET,
                                                   uintptr_t(m_text.size()), m_text.constData());
        m_end = found < 0 ? -1 : send(Sci::SCI_GETTARGETEND);
        return found;
    }

    long match_end() const { return m_end; }

    // Replaces the target of the last search; answers the length of what was put in.
    long replace_match(const QByteArray &replacement)
    {
        return m_editor->SendScintilla(m_regex ? Sci::SCI_REPLACETARGETRE : Sci::SCI_REPLACETARGET,
                                       uintptr_t(replacement.size()), replacement.constData());
    }

    long after(long pos) const { return send(Sci::SCI_POSITIONAFTER, pos); }

    long send(unsigned int msg, long w = 0, long l = 0) const
    {
        return m_editor->SendScintilla(msg, static_cast<unsigned long>(w), l);
    }

private:
    QsciScintilla *m_editor;
    QByteArray m_text;
    bool m_regex;
    int m_flags = 0;
    long m_end = -1;
};

SearchOutcome not_found()
{
    return SearchOutcome{false, QStringLiteral("未找到匹配"), true, 0, 0};
}

SearchOutcome select_match(QsciScintilla *editor, const Searcher &s, long start, long end)
{
    const long line = s.send(Sci::SCI_LINEFROMPOSITION, start);
    s.send(Sci::SCI_ENSUREVISIBLEENFORCEPOLICY, line);
    s.send(Sci::SCI_SETSEL, start, end);
    int caret_line = 0;
    int index = 0;
    editor->getCursorPosition(&caret_line, &index);
    return SearchOutcome{true, QStringLiteral("找到: 行 %1").arg(caret_line + 1), false,
                         caret_line + 1, 0};
}

bool usable(QsciScintilla *editor, const SearchQuery &query)
{
    return editor && !query.text.isEmpty();
}

} // namespace

SearchOutcome find_next(QsciScintilla *editor, const SearchQuery &query)
{
    if (!usable(editor, query))
        return not_found();
    Searcher s(editor, query);
    const long caret = s.send(Sci::SCI_GETCURRENTPOS);
    const long length = s.length();
    long found = s.search(caret, length);
    // An empty match at the cursor would hold the cursor in place: look one character further.
    if (found == caret && s.match_end() == caret && caret < length)
        found = s.search(s.after(caret), length);
    if (found < 0)
        found = s.search(0, caret);
    if (found < 0)
        return not_found();
    return select_match(editor, s, found, s.match_end());
}

SearchOutcome find_prev(QsciScintilla *editor, const SearchQuery &query)
{
    if (!usable(editor, query))
        return not_found();
    Searcher s(editor, query);
    const long start = s.send(Sci::SCI_GETSELECTIONSTART);
    long found = s.search(start, 0);
    if (found == start && s.match_end() == start && start > 0)
        found = s.search(s.send(Sci::SCI_POSITIONBEFORE, start), 0);
    if (found < 0)
        found = s.search(s.length(), start);
    if (found < 0)
        return not_found();
    return select_match(editor, s, found, s.match_end());
}

SearchOutcome replace_one(QsciScintilla *editor, const SearchQuery &query,
                          const QString &replacement)
{
    if (!usable(editor, query))
        return not_found();
    Searcher s(editor, query);
    const long sel_start = s.send(Sci::SCI_GETSELECTIONSTART);
    const long sel_end = s.send(Sci::SCI_GETSELECTIONEND);
    if (sel_end > sel_start) {
        // A pattern is compared by matching it against the whole selection, so a regular
        // expression replaces what it found; plain text is compared as text.
        bool is_match = false;
        if (query.regex) {
            is_match = s.search(sel_start, sel_end) == sel_start && s.match_end() == sel_end;
        } else {
            is_match = editor->selectedText().compare(query.text, query.case_sensitive
                                                                      ? Qt::CaseSensitive
                                                                      : Qt::CaseInsensitive) == 0;
            if (is_match) {
                s.send(Sci::SCI_SETTARGETSTART, sel_start);
                s.send(Sci::SCI_SETTARGETEND, sel_end);
            }
        }
        if (is_match) {
            const long put = s.replace_match(replacement.toUtf8());
            s.send(Sci::SCI_GOTOPOS, sel_start + put);
        }
    }
    return find_next(editor, query);
}

SearchOutcome replace_all(QsciScintilla *editor, const SearchQuery &query,
                          const QString &replacement)
{
    if (!usable(editor, query))
        return SearchOutcome{false, QStringLiteral("已替换 0 处"), false, 0, 0};
    Searcher s(editor, query);
    const QByteArray with = replacement.toUtf8();
    editor->setCursorPosition(0, 0);

    int count = 0;
    long pos = 0;
    long last_end = -1;
    s.send(Sci::SCI_BEGINUNDOACTION);
    while (pos <= s.length()) {
        const long found = s.search(pos, s.length());
        if (found < 0)
            break;
        const bool empty = s.match_end() == found;
        // An empty match right where the previous replacement ended belongs to that one.
        if (empty && found == last_end) {
            if (found >= s.length())
                break;
            pos = s.after(found);
            continue;
        }
        last_end = found + s.replace_match(with);
        ++count;
        pos = last_end;
        if (empty) {
            if (pos >= s.length())
                break;
            pos = s.after(pos);
        }
    }
    s.send(Sci::SCI_ENDUNDOACTION);
    return SearchOutcome{count > 0, QStringLiteral("已替换 %1 处").arg(count), false, 0, count};
}

void goto_line(QsciScintilla *editor, int line)
{
    if (!editor)
        return;
    const int target = qBound(0, line - 1, qMax(0, editor->lines() - 1));
    editor->ensureLineVisible(target);
    editor->setCursorPosition(target, 0);
    editor->ensureCursorVisible();
}

} // namespace editor_search
