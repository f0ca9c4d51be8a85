#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Regular-expression search over an editor's UTF-8 text, with PCRE2: Perl syntax ("XY|tab",
// "(last|tab)", "X.{1}"), "^" and "$" at every line, and positions in bytes as the editor counts
// them. The engine keeps its backtracking on a stack of its own with a bound, and a step bound on
// every search, so a long line or a pathological pattern ends the search with gave_up() rather
// than a crash, a hang or a false "nothing found".
namespace regex_search {

struct Match
{
    qsizetype start = 0;
    qsizetype end = 0;
    // Group 0 (the whole match) first; a group that took no part is empty.
    QStringList captures;
};

class Pattern
{
public:
    Pattern(const QString &pattern, bool case_sensitive);
    ~Pattern();
    Pattern(Pattern &&) noexcept;
    Pattern &operator=(Pattern &&) noexcept;

    bool is_valid() const;
    // Why the pattern does not compile (the engine's words).
    QString error() const { return m_error; }

    // The first match that starts at `from` or later.
    std::optional<Match> find_forward(QByteArrayView utf8, qsizetype from) const;
    // The last match that starts before `before`.
    std::optional<Match> find_backward(QByteArrayView utf8, qsizetype before) const;
    // A match that starts exactly at `at`.
    std::optional<Match> match_at(QByteArrayView utf8, qsizetype at) const;
    // Every match from the top, none overlapping; an empty match never right where the one
    // before it ended. Empty when the search gave up.
    QList<Match> find_all(QByteArrayView utf8) const;

    // The last search hit one of the engine's bounds before it could answer: what it returned
    // says nothing about the text.
    bool gave_up() const { return m_gave_up; }

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
    QString m_error;
    mutable bool m_gave_up = false;
};

// The replacement text for a match: "\0" to "\9" are its groups, "\\" a backslash, "\n", "\r"
// and "\t" a line feed, carriage return and tab; any other backslash stays as it is.
QString expand_replacement(const QString &replacement, const QStringList &captures);

} // namespace regex_search
