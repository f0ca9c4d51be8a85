/*
 * Compiles the search options once into either a regular expression or a plain string, then finds
 * the first hit in a line. Regex searches and plain whole-word searches both go through
 * m_expression, while other plain searches use indexOf. The ASCII needle derived here is exposed
 * for byte-level prefiltering, and error_text reports on the pattern as typed.
 */
#include "core/workspace/line_matcher.h"

#include <algorithm>

LineMatcher::LineMatcher(const MatchOptions &options)
    : m_typed_pattern(options.pattern), m_folds_case(!options.case_sensitive)
{
    const QRegularExpression::PatternOptions flags =
        options.case_sensitive ? QRegularExpression::NoPatternOption
                               : QRegularExpression::CaseInsensitiveOption;
    if (options.use_regex) {
        // The group keeps an alternation inside the word boundaries.
        const QString source = options.whole_word
                                   ? QStringLiteral("\\b(?:%1)\\b").arg(options.pattern)
                                   : options.pattern;
        m_expression = QRegularExpression(source, flags);
        m_valid = m_expression.isValid();
        m_use_expression = true;
        return;
    }
    m_plain = m_folds_case ? options.pattern.toLower() : options.pattern;
    m_needle = m_plain.toUtf8();
    if (options.whole_word) {
        // Escaping makes the typed text literal: "a.b" becomes "\\ba\\.b\\b", so its dot no longer
        // matches any character.
        m_expression = QRegularExpression(
            QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(options.pattern)), flags);
        m_valid = m_expression.isValid();
        m_use_expression = true;
        // Caseless expressions fold more than toLower() does (the long s matches "s"), so only
        // an ASCII pattern keeps the byte test.
        bool ascii = true;
        for (QChar c : options.pattern)
            ascii = ascii && c.unicode() < 0x80;
        if (m_folds_case && !ascii)
            m_needle.clear();
    }
}

std::optional<LineHit> LineMatcher::match(const QString &line, qsizetype from) const
{
    if (!m_valid)
        return std::nullopt;
    if (m_use_expression) {
        const QRegularExpressionMatch found = m_expression.match(line, from);
        if (!found.hasMatch())
            return std::nullopt;
        return LineHit{int(found.capturedStart()), int(found.capturedEnd())};
    }
    // m_plain was already lowered when folding, so lowering the line too lets "foo" find "FOO".
    const qsizetype at =
        m_folds_case ? line.toLower().indexOf(m_plain, from) : line.indexOf(m_plain, from);
    if (at < 0)
        return std::nullopt;
    return LineHit{int(at), int(at + m_plain.size())};
}

QString LineMatcher::error_text() const
{
    if (m_valid)
        return QString();
    // Told of the pattern as typed, not of the word-boundary wrapping round it.
    QRegularExpression typed(m_typed_pattern);
    // If the typed pattern compiles on its own, the failure came from the wrapping, so the wrapped
    // expression's error is reported. The typed copy is compiled without the case flag.
    const QRegularExpression &broken = typed.isValid() ? m_expression : typed;
    return QStringLiteral("%1 (位置 %2)")
        .arg(broken.errorString())
        .arg(std::max<qsizetype>(0, broken.patternErrorOffset()));
}
