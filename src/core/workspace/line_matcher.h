#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <optional>

// One search hit within a line: character offsets, end exclusive.
struct LineHit
{
    int start = 0;
    int end = 0;
};

// The options of a project search, applied to one line at a time.
struct MatchOptions
{
    QString pattern;
    bool case_sensitive = false;
    bool use_regex = false;
    bool whole_word = false;
};

// Finds the first match of a search pattern in a line of text.
class LineMatcher
{
public:
    explicit LineMatcher(const MatchOptions &options);

    // False when a regular expression does not compile; such a search finds nothing.
    bool is_valid() const { return m_valid; }
    // What is wrong with an expression that does not compile, and where; "" when it compiles.
    QString error_text() const;

    // The first match starting at or after `from`; the characters before it are context only
    // (a "^" never matches after it).
    std::optional<LineHit> match(const QString &line, qsizetype from = 0) const;

    // Bytes every matching line made only of ASCII must contain, ASCII letters lower-cased when
    // folds_case(); empty when no such test applies (regular expressions). Lines with other bytes
    // always go through match(), so the test never hides a hit.
    const QByteArray &ascii_needle() const { return m_needle; }
    bool folds_case() const { return m_folds_case; }

private:
    QString m_typed_pattern;
    QString m_plain;
    bool m_folds_case = false;
    bool m_valid = true;
    bool m_use_expression = false;
    QRegularExpression m_expression;
    QByteArray m_needle;
};
