#include "ui/modules/lua_editor/editor_search.h"

#include "core/editor/regex_search.h"

#include <Qsci/qsciscintilla.h>

namespace editor_search {

namespace {

using Sci = QsciScintillaBase;

const QString NOT_FOUND = QStringLiteral("未找到匹配");
const QString INVALID_PATTERN = QStringLiteral("正则表达式无效");
const QString GAVE_UP = QStringLiteral("正则表达式过于复杂，搜索未能完成");

long send(const QsciScintilla *editor, unsigned int msg, long w = 0, long l = 0)
{
    return editor->SendScintilla(msg, static_cast<unsigned long>(w), l);
}

// The document's bytes in place (the component gathers them into one block); valid until the
// next change of the text.
QByteArrayView document_bytes(const QsciScintilla *editor)
{
    const long length = send(editor, Sci::SCI_GETLENGTH);
    const auto *data = reinterpret_cast<const char *>(send(editor, Sci::SCI_GETCHARACTERPOINTER));
    return data ? QByteArrayView(data, length) : QByteArrayView();
}

// A match as the search found it: where it lies and, for a regular expression, its groups.
struct Found
{
    long start = -1;
    long end = -1;
    QStringList captures;

    bool found() const { return start >= 0; }
};

Found to_found(const std::optional<regex_search::Match> &m)
{
    return m ? Found{long(m->start), long(m->end), m->captures} : Found{};
}

// One query against one editor: plain text through the component's own search, a regular
// expression through regex_search.
class Searcher
{
public:
    Searcher(QsciScintilla *editor, const SearchQuery &query)
        : m_editor(editor), m_text(query.text.toUtf8()), m_regex(query.regex)
    {
        if (query.regex)
            m_pattern.emplace(query.text, query.case_sensitive);
        if (query.case_sensitive)
            m_flags |= Sci::SCFIND_MATCHCASE;
        if (query.whole_word)
            m_flags |= Sci::SCFIND_WHOLEWORD;
    }

    bool valid() const { return !m_pattern || m_pattern->is_valid(); }
    // The last regular-expression search hit a bound of the engine: it found nothing it can vouch
    // for.
    bool gave_up() const { return m_pattern && m_pattern->gave_up(); }
    bool is_regex() const { return m_regex; }
    long length() const { return send(m_editor, Sci::SCI_GETLENGTH); }
    long after(long pos) const { return send(m_editor, Sci::SCI_POSITIONAFTER, pos); }
    long before(long pos) const { return send(m_editor, Sci::SCI_POSITIONBEFORE, pos); }

    // The first match starting in [from, to).
    Found forward(long from, long to) const
    {
        if (m_pattern) {
            Found f = to_found(m_pattern->find_forward(document_bytes(m_editor), from));
            return f.found() && f.start < to ? f : Found{};
        }
        return plain(from, to);
    }

    // The last match starting before `before`, and at `floor` or later.
    Found backward(long before, long floor) const
    {
        if (m_pattern) {
            Found f = to_found(m_pattern->find_backward(document_bytes(m_editor), before));
            return f.found() && f.start >= floor ? f : Found{};
        }
        return plain(before, floor);
    }

    // Whether [start, end) is exactly a match; its groups go into `found`.
    bool is_match(long start, long end, Found *found) const
    {
        if (m_pattern) {
            *found = to_found(m_pattern->match_at(document_bytes(m_editor), start));
            return found->found() && found->end == end;
        }
        *found = plain(start, end);
        return found->start == start && found->end == end;
    }

    QList<Found> all() const
    {
        QList<Found> out;
        if (m_pattern) {
            for (const regex_search::Match &m : m_pattern->find_all(document_bytes(m_editor)))
                out.append(Found{long(m.start), long(m.end), m.captures});
            return out;
        }
        // Plain text is never empty, so matches never stand still.
        for (long pos = 0;;) {
            const Found f = plain(pos, length());
            if (!f.found())
                break;
            out.append(f);
            pos = f.end;
        }
        return out;
    }

    // Replaces the match; answers the length in bytes of what was put in.
    long replace(const Found &match, const QString &replacement) const
    {
        const QByteArray with =
            (m_regex ? regex_search::expand_replacement(replacement, match.captures)
                     : replacement)
                .toUtf8();
        send(m_editor, Sci::SCI_SETTARGETSTART, match.start);
        send(m_editor, Sci::SCI_SETTARGETEND, match.end);
        m_editor->SendScintilla(Sci::SCI_REPLACETARGET, uintptr_t(with.size()), with.constData());
        return long(with.size());
    }

private:
    // The component's search of the text over [from, to] (backward when from > to).
    Found plain(long from, long to) const
    {
        send(m_editor, Sci::SCI_SETTARGETSTART, qMin(from, length()));
        send(m_editor, Sci::SCI_SETTARGETEND, qMin(to, length()));
        send(m_editor, Sci::SCI_SETSEARCHFLAGS, m_flags);
        const long found = m_editor->SendScintilla(Sci::SCI_SEARCHINTARGET,
                                                   uintptr_t(m_text.size()), m_text.constData());
        if (found < 0)
            return {};
        return Found{found, send(m_editor, Sci::SCI_GETTARGETEND), {}};
    }

    QsciScintilla *m_editor;
    QByteArray m_text;
    bool m_regex;
    std::optional<regex_search::Pattern> m_pattern;
    int m_flags = 0;
};

SearchOutcome not_found()
{
    return SearchOutcome{false, NOT_FOUND, true, 0, 0};
}

SearchOutcome invalid_pattern()
{
    return SearchOutcome{false, INVALID_PATTERN, true, 0, 0};
}

SearchOutcome gave_up()
{
    return SearchOutcome{false, GAVE_UP, true, 0, 0};
}

SearchOutcome select_match(QsciScintilla *editor, const Found &match)
{
    const long line = send(editor, Sci::SCI_LINEFROMPOSITION, match.start);
    send(editor, Sci::SCI_ENSUREVISIBLEENFORCEPOLICY, line);
    send(editor, Sci::SCI_SETSEL, match.start, match.end);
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
    const Searcher s(editor, query);
    if (!s.valid())
        return invalid_pattern();
    const long caret = send(editor, Sci::SCI_GETCURRENTPOS);
    const long length = s.length();
    Found found = s.forward(caret, length + 1);
    // An empty match at the cursor would hold the cursor in place: look one character further.
    if (found.found() && found.start == caret && found.end == caret && caret < length)
        found = s.forward(s.after(caret), length + 1);
    if (!found.found() && !s.gave_up())
        found = s.forward(0, caret);
    if (!found.found())
        return s.gave_up() ? gave_up() : not_found();
    return select_match(editor, found);
}

SearchOutcome find_prev(QsciScintilla *editor, const SearchQuery &query)
{
    if (!usable(editor, query))
        return not_found();
    const Searcher s(editor, query);
    if (!s.valid())
        return invalid_pattern();
    const long start = send(editor, Sci::SCI_GETSELECTIONSTART);
    // The component's backward search finds matches that start before `start`; so does the
    // regular expression's.
    Found found = s.backward(start, 0);
    if (!found.found() && !s.gave_up())
        found = s.backward(s.length() + 1, start);
    if (!found.found())
        return s.gave_up() ? gave_up() : not_found();
    return select_match(editor, found);
}

SearchOutcome replace_one(QsciScintilla *editor, const SearchQuery &query,
                          const QString &replacement)
{
    if (!usable(editor, query))
        return not_found();
    const Searcher s(editor, query);
    if (!s.valid())
        return invalid_pattern();
    const long sel_start = send(editor, Sci::SCI_GETSELECTIONSTART);
    const long sel_end = send(editor, Sci::SCI_GETSELECTIONEND);
    // The selection is replaced when it is a match of the query (as the last find left it).
    Found match;
    if (sel_end > sel_start && s.is_match(sel_start, sel_end, &match)) {
        const long put = s.replace(match, replacement);
        send(editor, Sci::SCI_GOTOPOS, sel_start + put);
    } else if (s.gave_up()) {
        return gave_up();
    }
    return find_next(editor, query);
}

SearchOutcome replace_all(QsciScintilla *editor, const SearchQuery &query,
                          const QString &replacement)
{
    if (!usable(editor, query))
        return SearchOutcome{false, QStringLiteral("已替换 0 处"), false, 0, 0};
    const Searcher s(editor, query);
    if (!s.valid())
        return invalid_pattern();
    const QList<Found> matches = s.all();
    // All or nothing: a search that gave up part way replaces none.
    if (s.gave_up())
        return gave_up();
    editor->setCursorPosition(0, 0);
    // From the last match to the first, so the places of those still to come stay put.
    send(editor, Sci::SCI_BEGINUNDOACTION);
    for (auto it = matches.crbegin(); it != matches.crend(); ++it)
        s.replace(*it, replacement);
    send(editor, Sci::SCI_ENDUNDOACTION);
    const int count = int(matches.size());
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
