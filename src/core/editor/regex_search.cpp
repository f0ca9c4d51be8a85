#include "core/editor/regex_search.h"

#include <QElapsedTimer>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace regex_search {

namespace {

// Room for the backtracking of a pattern such as "(w|x)+" over the longest line the editor
// takes, and more; reserved, not used, until a search needs it.
constexpr size_t JIT_STACK_START = 32 * 1024;
constexpr size_t JIT_STACK_MAX = 64 * 1024 * 1024;
// Without the compiler to machine code the engine keeps its backtracking on the heap.
constexpr uint32_t HEAP_LIMIT_KIB = 64 * 1024;
// Steps of one attempt at one place: past this a pattern backtracks without end ("(x+x+)+y").
constexpr uint32_t MATCH_LIMIT = 1000000;
// Time for one search over the whole text. The step bound holds per place tried, so a pattern
// that costs a little at every place of a long line ("(w|x)*z") is stopped by the clock: the
// engine calls back at each place it tries.
constexpr qint64 SEARCH_BUDGET_MS = 250;
constexpr int CHECK_EVERY = 64;

enum class Outcome
{
    Found,
    NotFound,
    GaveUp,
};

// The whole pattern, with a callout before it that the engine makes at every place it tries; a
// group keeps the callout in front of every alternative. Empty when that form does not compile
// as the pattern does (a comment running to the end in extended mode takes the closing
// parenthesis), and the pattern is then used as it is, without the clock.
QByteArray with_clock(const QByteArray &pattern, uint32_t options, uint32_t groups)
{
    const QByteArray wrapped = "(?C1)(?:" + pattern + ")";
    int error = 0;
    PCRE2_SIZE at = 0;
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(wrapped.constData()),
                                     PCRE2_SIZE(wrapped.size()), options, &error, &at, nullptr);
    if (!code)
        return {};
    uint32_t wrapped_groups = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &wrapped_groups);
    pcre2_code_free(code);
    return wrapped_groups == groups ? wrapped : QByteArray();
}

} // namespace

struct Pattern::Engine
{
    pcre2_code *code = nullptr;
    pcre2_match_context *context = nullptr;
    pcre2_jit_stack *stack = nullptr;
    pcre2_match_data *data = nullptr;
    // The clock of the search in progress (one public call, however many engine calls).
    QElapsedTimer clock;
    int calls = 0;

    void start_search()
    {
        clock.start();
        calls = 0;
    }

    // Made by the engine at every place it tries a match: ends the search once it is over time.
    static int check_the_clock(pcre2_callout_block *, void *data)
    {
        auto *engine = static_cast<Engine *>(data);
        if (++engine->calls % CHECK_EVERY == 0 && engine->clock.elapsed() > SEARCH_BUDGET_MS)
            return PCRE2_ERROR_CALLOUT;
        return 0;
    }

    ~Engine()
    {
        pcre2_match_data_free(data);
        pcre2_jit_stack_free(stack);
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }

    // One search from `offset`; a found match's place and groups go into `match`.
    Outcome run(QByteArrayView utf8, qsizetype offset, uint32_t options, Match *match) const
    {
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(utf8.data()),
                                   PCRE2_SIZE(utf8.size()), PCRE2_SIZE(offset), options, data,
                                   context);
        if (rc == PCRE2_ERROR_NOMATCH)
            return Outcome::NotFound;
        if (rc < 0)
            return Outcome::GaveUp; // a bound was hit (steps, stack, heap, time)
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data);
        const uint32_t pairs = pcre2_get_ovector_count(data);
        match->start = qsizetype(ovector[0]);
        match->end = qsizetype(ovector[1]);
        match->captures.clear();
        for (uint32_t i = 0; i < pairs; ++i) {
            const PCRE2_SIZE from = ovector[2 * i];
            const PCRE2_SIZE to = ovector[2 * i + 1];
            match->captures << (from == PCRE2_UNSET
                                    ? QString()
                                    : QString::fromUtf8(utf8.sliced(qsizetype(from),
                                                                    qsizetype(to - from))));
        }
        return Outcome::Found;
    }
};

Pattern::Pattern(const QString &pattern, bool case_sensitive) : m_engine(std::make_unique<Engine>())
{
    const QByteArray utf8 = pattern.toUtf8();
    uint32_t options = PCRE2_UTF | PCRE2_MULTILINE | PCRE2_MATCH_INVALID_UTF;
    if (!case_sensitive)
        options |= PCRE2_CASELESS;
    int code = 0;
    PCRE2_SIZE at = 0;
    // The pattern as written decides whether it is valid and how many groups it has.
    m_engine->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.constData()),
                                   PCRE2_SIZE(utf8.size()), options, &code, &at, nullptr);
    if (!m_engine->code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(code, message, sizeof message);
        m_error = QString::fromUtf8(reinterpret_cast<const char *>(message));
        return;
    }
    uint32_t groups = 0;
    pcre2_pattern_info(m_engine->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    const QByteArray timed = with_clock(utf8, options, groups);
    if (!timed.isEmpty()) {
        pcre2_code_free(m_engine->code);
        m_engine->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(timed.constData()),
                                       PCRE2_SIZE(timed.size()), options, &code, &at, nullptr);
    }
    pcre2_jit_compile(m_engine->code, PCRE2_JIT_COMPLETE); // the interpreter serves without it
    m_engine->context = pcre2_match_context_create(nullptr);
    m_engine->stack = pcre2_jit_stack_create(JIT_STACK_START, JIT_STACK_MAX, nullptr);
    pcre2_jit_stack_assign(m_engine->context, nullptr, m_engine->stack);
    pcre2_set_heap_limit(m_engine->context, HEAP_LIMIT_KIB);
    pcre2_set_match_limit(m_engine->context, MATCH_LIMIT);
    pcre2_set_callout(m_engine->context, &Engine::check_the_clock, m_engine.get());
    m_engine->data = pcre2_match_data_create_from_pattern(m_engine->code, nullptr);
}

Pattern::~Pattern() = default;
Pattern::Pattern(Pattern &&) noexcept = default;
Pattern &Pattern::operator=(Pattern &&) noexcept = default;

bool Pattern::is_valid() const
{
    return m_engine && m_engine->code && m_engine->data;
}

std::optional<Match> Pattern::find_forward(QByteArrayView utf8, qsizetype from) const
{
    m_gave_up = false;
    if (!is_valid() || from < 0 || from > utf8.size())
        return std::nullopt;
    m_engine->start_search();
    Match m;
    const Outcome outcome = m_engine->run(utf8, from, 0, &m);
    m_gave_up = outcome == Outcome::GaveUp;
    return outcome == Outcome::Found ? std::optional<Match>(m) : std::nullopt;
}

std::optional<Match> Pattern::match_at(QByteArrayView utf8, qsizetype at) const
{
    m_gave_up = false;
    if (!is_valid() || at < 0 || at > utf8.size())
        return std::nullopt;
    m_engine->start_search();
    Match m;
    const Outcome outcome = m_engine->run(utf8, at, PCRE2_ANCHORED, &m);
    m_gave_up = outcome == Outcome::GaveUp;
    return outcome == Outcome::Found ? std::optional<Match>(m) : std::nullopt;
}

std::optional<Match> Pattern::find_backward(QByteArrayView utf8, qsizetype before) const
{
    std::optional<Match> last;
    for (const Match &m : find_all(utf8)) {
        if (m.start >= before)
            break;
        last = m;
    }
    return m_gave_up ? std::nullopt : last;
}

QList<Match> Pattern::find_all(QByteArrayView utf8) const
{
    m_gave_up = false;
    QList<Match> matches;
    if (!is_valid())
        return matches;
    m_engine->start_search();
    qsizetype offset = 0;
    qsizetype last_end = -1;
    while (offset <= utf8.size()) {
        Match m;
        const Outcome outcome = m_engine->run(utf8, offset, 0, &m);
        if (outcome == Outcome::GaveUp) {
            m_gave_up = true;
            return {};
        }
        if (outcome == Outcome::NotFound)
            break;
        const bool empty = m.end == m.start;
        // "x*" after "xx" would also match the empty text where "xx" ended; that is the same
        // place, not a second match.
        if (!(empty && m.start == last_end)) {
            last_end = m.end;
            matches.append(m);
        }
        if (!empty) {
            offset = m.end;
            continue;
        }
        // Past an empty match by one character (a whole UTF-8 sequence).
        offset = m.end + 1;
        while (offset < utf8.size() && (uchar(utf8.at(offset)) & 0xC0) == 0x80)
            ++offset;
    }
    return matches;
}

QString expand_replacement(const QString &replacement, const QStringList &captures)
{
    QString out;
    out.reserve(replacement.size());
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= replacement.size()) {
            out += c;
            continue;
        }
        const QChar next = replacement.at(i + 1);
        if (next >= QLatin1Char('0') && next <= QLatin1Char('9')) {
            const int group = next.unicode() - '0';
            if (group < captures.size())
                out += captures.at(group);
        } else if (next == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
        } else if (next == QLatin1Char('n')) {
            out += QLatin1Char('\n');
        } else if (next == QLatin1Char('r')) {
            out += QLatin1Char('\r');
        } else if (next == QLatin1Char('t')) {
            out += QLatin1Char('\t');
        } else {
            out += c;
            out += next;
        }
        ++i;
    }
    return out;
}

} // namespace regex_search
