#include "core/workspace/text_file_scanner.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

bool is_line_end(char c)
{
    return c == '\n' || c == '\r';
}

// The first byte at or after `from` that is not ASCII, or `to`.
const char *find_non_ascii(const char *from, const char *to)
{
    while (from + 8 <= to) {
        quint64 word;
        std::memcpy(&word, from, 8);
        if (word & 0x8080808080808080ULL)
            break;
        from += 8;
    }
    while (from < to && static_cast<unsigned char>(*from) < 0x80)
        ++from;
    return from;
}

const char *find_bytes(const char *from, const char *to, const QByteArray &needle)
{
    if (to - from < needle.size())
        return to;
    const void *at = memmem(from, size_t(to - from), needle.constData(), size_t(needle.size()));
    return at ? static_cast<const char *>(at) : to;
}

void fold_ascii(const char *from, qsizetype size, char *out)
{
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(from[i]);
        out[i] = char(c + (unsigned(c - 'A') < 26u ? 32 : 0));
    }
}

// The position after the line end at `at` (CR LF counts as one).
const char *after_line_end(const char *at, const char *to)
{
    if (*at == '\r' && at + 1 < to && at[1] == '\n')
        return at + 2;
    return at + 1;
}

} // namespace

TextFileScanner::TextFileScanner(const LineMatcher &matcher, const std::atomic_bool &stop)
    : m_matcher(matcher), m_stop(stop)
{
}

TextFileScanner::Outcome TextFileScanner::scan(const QString &path, const HitHandler &on_hit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::Unreadable;
    m_on_hit = &on_hit;
    m_line_number = 1;
    m_buffer.clear();
    bool skipping = false;   // inside a line cut at MAX_LINE_BYTES
    bool pending_cr = false; // the last region ended in CR; a LF after it belongs to that end

    for (;;) {
        if (m_stop.load(std::memory_order_relaxed))
            return Outcome::Stopped;
        const qsizetype kept = m_buffer.size();
        m_buffer.resize(kept + BLOCK_BYTES);
        const qint64 got = file.read(m_buffer.data() + kept, BLOCK_BYTES);
        m_buffer.resize(kept + std::max<qint64>(got, 0));
        const bool at_end = got <= 0;

        const char *data = m_buffer.constData();
        const char *end = data + m_buffer.size();
        const char *begin = data;
        if (pending_cr && begin < end) {
            if (*begin == '\n')
                ++begin;
            pending_cr = false;
        }
        if (skipping) {
            const char *line_end = std::find_if(begin, end, is_line_end);
            if (line_end == end) {
                m_buffer.clear();
                if (at_end)
                    return Outcome::Done;
                continue;
            }
            skipping = false;
            pending_cr = *line_end == '\r' && line_end + 1 == end;
            begin = after_line_end(line_end, end);
        }

        // Whole lines up to the last line end of the buffer.
        const char *last = end;
        while (last > begin && !is_line_end(last[-1]))
            --last;
        if (last > begin) {
            pending_cr = last[-1] == '\r';
            if (!process_region(begin, last - begin))
                return Outcome::Stopped;
        }

        const qsizetype rest = end - last;
        if (at_end) {
            if (rest > 0 && !handle_line(last, rest))
                return Outcome::Stopped;
            return Outcome::Done;
        }
        if (rest > MAX_LINE_BYTES) {
            if (!handle_line(last, MAX_LINE_BYTES))
                return Outcome::Stopped;
            ++m_line_number;
            skipping = true;
            m_buffer.clear();
        } else {
            m_buffer.remove(0, last - data);
        }
    }
}

bool TextFileScanner::process_region(const char *data, qsizetype size)
{
    m_region_has_cr = std::memchr(data, '\r', size_t(size)) != nullptr;
    if (m_matcher.ascii_needle().isEmpty())
        return scan_every_line(data, size);
    return scan_candidates(data, size);
}

// Only lines that hold the needle or a non-ASCII byte can hit; the rest are counted, not read.
bool TextFileScanner::scan_candidates(const char *data, qsizetype size)
{
    const QByteArray &needle = m_matcher.ascii_needle();
    const char *hay = data;
    if (m_matcher.folds_case()) {
        m_folded.resize(size);
        fold_ascii(data, size, m_folded.data());
        hay = m_folded.constData();
    }
    const char *end = data + size;
    const char *cursor = data;
    const char *next_needle = nullptr;
    const char *next_wide = nullptr;
    while (cursor < end) {
        if (m_stop.load(std::memory_order_relaxed))
            return false;
        if (!next_needle || next_needle < cursor)
            next_needle = data + (find_bytes(hay + (cursor - data), hay + size, needle) - hay);
        if (!next_wide || next_wide < cursor)
            next_wide = find_non_ascii(cursor, end);
        const char *candidate = std::min(next_needle, next_wide);
        if (candidate >= end) {
            m_line_number += count_line_ends(cursor, end);
            return true;
        }
        const char *line_start = candidate;
        while (line_start > cursor && !is_line_end(line_start[-1]))
            --line_start;
        m_line_number += count_line_ends(cursor, line_start);
        const char *line_end = std::find_if(candidate, end, is_line_end);
        if (!handle_line(line_start, line_end - line_start))
            return false;
        ++m_line_number;
        cursor = line_end < end ? after_line_end(line_end, end) : end;
    }
    return true;
}

bool TextFileScanner::scan_every_line(const char *data, qsizetype size)
{
    const char *end = data + size;
    const char *cursor = data;
    while (cursor < end) {
        if (m_stop.load(std::memory_order_relaxed))
            return false;
        const char *line_end = std::find_if(cursor, end, is_line_end);
        if (!handle_line(cursor, line_end - cursor))
            return false;
        ++m_line_number;
        cursor = line_end < end ? after_line_end(line_end, end) : end;
    }
    return true;
}

bool TextFileScanner::handle_line(const char *data, qsizetype size)
{
    size = std::min(size, MAX_LINE_BYTES);
    QString line;
    if (find_non_ascii(data, data + size) == data + size) {
        line = QString::fromLatin1(data, size);
    } else {
        line = QString::fromUtf8(data, size);
        line.remove(QChar::ReplacementCharacter);
    }
    const std::optional<LineHit> hit = m_matcher.match(line);
    if (!hit)
        return true;
    return (*m_on_hit)(m_line_number, line, *hit);
}

int TextFileScanner::count_line_ends(const char *from, const char *to) const
{
    if (!m_region_has_cr)
        return int(std::count(from, to, '\n'));
    int count = 0;
    while (from < to) {
        if (is_line_end(*from)) {
            ++count;
            from = after_line_end(from, to);
        } else {
            ++from;
        }
    }
    return count;
}
