#include "core/outline/lua_parser.h"

#include <QStringView>

namespace {

bool is_space(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == u' ' || (u >= u'\t' && u <= u'\r');
    return c.isSpace();
}

bool is_name_start(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_';
}

bool is_name_char(QChar c)
{
    return is_name_start(c) || (c.unicode() >= u'0' && c.unicode() <= u'9');
}

// Reads the rules' parts at given positions; every position may be the text's end.
class Scanner
{
public:
    explicit Scanner(const QString &text) : m_s(text.constData()), m_n(text.size()) {}

    qsizetype size() const { return m_n; }
    QChar at(qsizetype i) const { return i < m_n ? m_s[i] : QChar(); }

    qsizetype skip_space(qsizetype i) const
    {
        while (i < m_n && is_space(m_s[i]))
            ++i;
        return i;
    }

    // Start of the next line, or the end of the text.
    qsizetype next_line(qsizetype i) const
    {
        const qsizetype nl = QStringView(m_s + i, m_n - i).indexOf(u'\n');
        return nl < 0 ? m_n : i + nl + 1;
    }

    bool starts_with(qsizetype i, QStringView word) const
    {
        return m_n - i >= word.size() && QStringView(m_s + i, word.size()) == word;
    }

    // The word followed by at least one whitespace character.
    bool keyword(qsizetype i, QStringView word) const
    {
        return starts_with(i, word) && i + word.size() < m_n && is_space(m_s[i + word.size()]);
    }

    // End of the plain name starting at i; i itself when none starts there.
    qsizetype plain_name_end(qsizetype i) const
    {
        if (!is_name_start(at(i)))
            return i;
        ++i;
        while (i < m_n && is_name_char(m_s[i]))
            ++i;
        return i;
    }

    // As a plain name, but "." and ":" may follow the first character (M.start, obj:run).
    qsizetype function_name_end(qsizetype i) const
    {
        if (!is_name_start(at(i)))
            return i;
        ++i;
        while (i < m_n && (is_name_char(m_s[i]) || m_s[i] == u'.' || m_s[i] == u':'))
            ++i;
        return i;
    }

    QString text(qsizetype from, qsizetype to) const { return QString(m_s + from, to - from); }

    bool local_before(qsizetype i) const
    {
        const qsizetype from = qMax<qsizetype>(0, i - 10);
        return QStringView(m_s + from, i - from).contains(u"local");
    }

private:
    const QChar *m_s;
    qsizetype m_n;
};

// Tries the rules at p, the first non-blank character of `line`; `run_start` is where the run
// of whitespace before p begins (the start of the line after the last non-blank one).
//
// At most one rule can match at one position (after "local" comes "function", a name or "="),
// and each line has one such position, so no line ever gets two entries: the duplicate checks
// a rule-by-rule scan would need are never met here.
void match_line(const Scanner &s, qsizetype p, qsizetype run_start, int line,
                QList<CodeSymbol> &out)
{
    auto add = [&](qsizetype from, qsizetype to, SymbolType type) {
        out.append(CodeSymbol{s.text(from, to), type, line, 0, {}});
    };

    if (s.keyword(p, u"local")) {
        const qsizetype q = s.skip_space(p + 5);
        if (s.keyword(q, u"function")) {
            const qsizetype r = s.skip_space(q + 8);
            const qsizetype e = s.plain_name_end(r);
            if (e > r && s.at(s.skip_space(e)) == u'(') {
                add(r, e, SymbolType::LOCAL_FUNCTION);
                return;
            }
        }
        const qsizetype e = s.plain_name_end(q);
        if (e > q) {
            const qsizetype t = s.skip_space(e);
            if (s.at(t) == u'=') {
                const qsizetype u = s.skip_space(t + 1);
                if (s.starts_with(u, u"require")) {
                    const QChar c = s.at(s.skip_space(u + 7));
                    if (c == u'(' || c == u'"' || c == u'\'') {
                        add(q, e, SymbolType::MODULE);
                        return;
                    }
                } else if (s.at(u) == u'{') {
                    add(q, e, SymbolType::TABLE);
                    return;
                }
            }
        }
    }

    if (s.keyword(p, u"function")) {
        const qsizetype r = s.skip_space(p + 8);
        const qsizetype e = s.function_name_end(r);
        if (e > r && s.at(s.skip_space(e)) == u'(') {
            if (!s.local_before(run_start))
                add(r, e, SymbolType::FUNCTION);
            return;
        }
    }

    const qsizetype e = s.plain_name_end(p);
    if (e > p) {
        const qsizetype t = s.skip_space(e);
        if (s.at(t) == u'=' && s.at(s.skip_space(t + 1)) == u'{' && !s.local_before(run_start))
            add(p, e, SymbolType::TABLE);
    }
}

} // namespace

QList<CodeSymbol> LuaParser::parse(const QString &text)
{
    QList<CodeSymbol> symbols;
    const Scanner s(text);
    qsizetype run_start = 0;
    int line = 1;
    for (qsizetype i = 0; i < s.size(); ++line) {
        qsizetype p = i;
        while (p < s.size() && s.at(p) != u'\n' && is_space(s.at(p)))
            ++p;
        if (p < s.size() && s.at(p) != u'\n') {
            match_line(s, p, run_start, line, symbols);
            i = s.next_line(p);
            run_start = i;
        } else {
            i = p + 1;
        }
    }
    return symbols;
}
