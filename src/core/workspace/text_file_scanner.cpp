#include "core/workspace/text_file_scanner.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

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

// ASCII letters to lower case, eight bytes at a time; other bytes are copied unchanged.
void fold_ascii(const char *from, qsizetype size, char *out)
{
    constexpr quint64 ONES = 0x0101010101010101ULL;
    constexpr quint64 HIGH = 0x8080808080808080ULL;
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, from + i, 8);
        const quint64 low7 = word & ~HIGH;
        // The high bit of each byte: at least 'A', and above 'Z'; letters differ in the two.
        const quint64 from_a = low7 + (0x80 - 'A') * ONES;
        const quint64 past_z = low7 + (0x80 - 'Z' - 1) * ONES;
        const quint64 upper = (from_a ^ past_z) & ~word & HIGH;
        word |= upper >> 2;
        std::memcpy(out + i, &word, 8);
    }
    for (; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(from[i]);
        out[i] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
}

// Whether a line (or a run of lines) that is not all ASCII can hit although its bytes (ASCII
// letters folded) do not hold an ASCII needle: undecodable bytes are dropped before matching, which
// can join the needle's pieces, and three letters fold into ASCII ones (the dotted capital I, the
// long s and the Kelvin sign).
bool may_hit_without_needle(const char *from, const char *to)
{
    const auto *p = reinterpret_cast<const unsigned char *>(from);
    const auto *end = reinterpret_cast<const unsigned char *>(to);
    while (p < end) {
        p = reinterpret_cast<const unsigned char *>(
            find_non_ascii(reinterpret_cast<const char *>(p), to));
        if (p == end)
            break;
        const unsigned c = *p;
        int length;
        unsigned code;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else {
            return true;
        }
        if (end - p < length)
            return true;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return true;
            code = (code << 6) | (p[i] & 0x3F);
        }
        static constexpr unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return true;
        if (code == 0x130 || code == 0x17F || code == 0x212A)
            return true;
        p += length;
    }
    return false;
}

// A file opened for reading in blocks. On Unix it is the plain descriptor: QFile asks for the
// file's status twice on every open, which cost a tenth of a search over many small files. The
// descriptor is opened non-blocking, so a pipe put in a file's place never stalls the search.
class BlockReader
{
public:
    explicit BlockReader(const QString &path)
    {
#if defined(Q_OS_UNIX)
        do {
            m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        } while (m_fd < 0 && errno == EINTR);
#else
        m_file.setFileName(path);
        m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
#endif
    }
    ~BlockReader()
    {
#if defined(Q_OS_UNIX)
        if (m_fd >= 0)
            ::close(m_fd);
#endif
    }
    BlockReader(const BlockReader &) = delete;
    BlockReader &operator=(const BlockReader &) = delete;

    bool is_open() const
    {
#if defined(Q_OS_UNIX)
        return m_fd >= 0;
#else
        return m_file.isOpen();
#endif
    }

    // Appends up to `want` bytes; answers false once the file has no more (or cannot be read
    // on).
    bool fill(QByteArray &buffer, qsizetype want)
    {
        const qsizetype kept = buffer.size();
        buffer.resize(kept + want);
        qsizetype got = 0;
        bool more = true;
        while (got < want) {
#if defined(Q_OS_UNIX)
            const ssize_t n = ::read(m_fd, buffer.data() + kept + got, size_t(want - got));
            if (n < 0 && errno == EINTR)
                continue;
#else
            const qint64 n = m_file.read(buffer.data() + kept + got, want - got);
#endif
            if (n <= 0) {
                more = false;
                break;
            }
            got += n;
        }
        buffer.resize(kept + got);
        return more;
    }

private:
#if defined(Q_OS_UNIX)
    int m_fd = -1;
#else
    QFile m_file;
#endif
};

// The position after the line end at `at` (CR LF counts as one).
const char *after_line_end(const char *at, const char *to)
{
    if (*at == '\r' && at + 1 < to && at[1] == '\n')
        return at + 2;
    return at + 1;
}

// Text with undecodable bytes dropped.
QString decode(const char *data, qsizetype size)
{
    if (find_non_ascii(data, data + size) == data + size)
        return QString::fromLatin1(data, size);
    QString text = QString::fromUtf8(data, size);
    text.remove(QChar::ReplacementCharacter);
    return text;
}

qsizetype decoded_length(const char *data, qsizetype size)
{
    return decode(data, size).size();
}

// `at`, moved back to the first byte of the UTF-8 sequence it falls into (not before `floor`).
const char *char_start(const char *at, const char *floor)
{
    for (int i = 0; i < 3 && at > floor && (static_cast<unsigned char>(*at) & 0xC0) == 0x80; ++i)
        --at;
    return at;
}

} // namespace

TextFileScanner::TextFileScanner(const LineMatcher &matcher, const std::atomic_bool &stop)
    : m_matcher(matcher), m_stop(stop)
{
    const QByteArray &needle = matcher.ascii_needle();
    m_needle_is_ascii = find_non_ascii(needle.constData(), needle.constData() + needle.size()) ==
                        needle.constData() + needle.size();
}

TextFileScanner::Outcome TextFileScanner::scan(const QString &path, const HitHandler &on_hit)
{
    BlockReader file(path);
    if (!file.is_open())
        return Outcome::Unreadable;
    m_on_hit = &on_hit;
    m_line_number = 1;
    m_in_long_line = false;
    m_long_line_chars = 0;
    m_buffer.resize(0);      // keeps the allocation for the next file
    bool skipping = false;   // inside a line that already gave its hit
    bool pending_cr = false; // the last region ended in CR; a LF after it belongs to that end
    bool first_block = true;

    for (;;) {
        if (m_stop.load(std::memory_order_relaxed))
            return Outcome::Stopped;
        // Knowing that this block is the last lets the lines after the last hit go uncounted.
        const bool at_end = !file.fill(m_buffer, BLOCK_BYTES);
        if (first_block) {
            first_block = false;
            if (std::memchr(m_buffer.constData(), '\0', size_t(m_buffer.size())))
                return Outcome::Binary;
        }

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
                m_buffer.resize(0);
                if (at_end)
                    return Outcome::Done;
                continue;
            }
            skipping = false;
            pending_cr = *line_end == '\r' && line_end + 1 == end;
            begin = after_line_end(line_end, end);
        }
        if (m_in_long_line) {
            const char *line_end = std::find_if(begin, end, is_line_end);
            if (line_end == end && !at_end) {
                if (end - begin > MAX_LINE_BYTES) {
                    if (!slide_window(begin, false, skipping))
                        return Outcome::Stopped;
                } else {
                    m_buffer.remove(0, begin - data);
                }
                continue;
            }
            // The rest of the line is its last window.
            bool hit = false;
            if (!handle_window(begin, line_end - begin, false, true, hit))
                return Outcome::Stopped;
            ++m_line_number;
            m_in_long_line = false;
            if (line_end == end)
                return Outcome::Done;
            pending_cr = *line_end == '\r' && line_end + 1 == end;
            begin = after_line_end(line_end, end);
        }

        // Whole lines up to the last line end of the buffer; at the end, everything.
        const char *last = end;
        while (!at_end && last > begin && !is_line_end(last[-1]))
            --last;
        if (last > begin) {
            pending_cr = last[-1] == '\r';
            if (!process_region(begin, last - begin, at_end))
                return Outcome::Stopped;
        }
        if (at_end)
            return Outcome::Done;

        if (end - last > MAX_LINE_BYTES) {
            if (!slide_window(last, true, skipping))
                return Outcome::Stopped;
        } else {
            m_buffer.remove(0, last - data);
        }
    }
}

bool TextFileScanner::slide_window(const char *from, bool first, bool &skipping)
{
    const char *data = m_buffer.constData();
    const char *cut = char_start(from + MAX_LINE_BYTES, from);
    bool hit = false;
    if (!handle_window(from, cut - from, first, false, hit))
        return false;
    if (hit) {
        // One hit per line: the rest of it is only looked through for its end.
        ++m_line_number;
        m_in_long_line = false;
        skipping = true;
        m_buffer.resize(0);
        return true;
    }
    const char *keep = char_start(std::max(from, cut - OVERLAP_BYTES), from);
    if (first)
        m_long_line_chars = 0;
    m_long_line_chars += decoded_length(from, keep - from);
    m_in_long_line = true;
    m_buffer.remove(0, keep - data);
    return true;
}

bool TextFileScanner::handle_window(const char *data, qsizetype size, bool first, bool last,
                                    bool &hit)
{
    const QString text = decode(data, size);
    // Later windows start inside the line: their first character is context only.
    std::optional<LineHit> found =
        m_matcher.match(text, first ? 0 : std::min<qsizetype>(1, text.size()));
    // A match that runs into the window's end may go on past it, or be an end-of-text anchor
    // that holds only here; the next window sees it again whole.
    if (found && !last && found->end >= text.size())
        found.reset();
    hit = found.has_value();
    if (!found)
        return true;
    return (*m_on_hit)(m_line_number, text, *found, m_long_line_chars);
}

bool TextFileScanner::process_region(const char *data, qsizetype size, bool last)
{
    if (m_matcher.ascii_needle().isEmpty())
        return scan_every_line(data, size);
    return scan_candidates(data, size, last);
}

// Only lines that hold the needle, or non-ASCII lines that may hit without it, are decoded and
// matched. Line ends are counted only up to the lines that are matched, and in the last region
// not after the last of them.
bool TextFileScanner::scan_candidates(const char *data, qsizetype size, bool last)
{
    const QByteArray &needle = m_matcher.ascii_needle();
    const char *hay = data;
    if (m_matcher.folds_case()) {
        m_folded.resize(size);
        fold_ascii(data, size, m_folded.data());
        hay = m_folded.constData();
    }
    const char *end = data + size;
    const char *cursor = data;  // the lines before it are done
    const char *counted = data; // the line ends before it are in m_line_number
    const char *next_needle = nullptr;
    // Well-formed text without the few letters that fold into ASCII needs no look at its
    // non-ASCII lines at all; one pass tells.
    const bool wide_lines = !m_needle_is_ascii || may_hit_without_needle(data, end);
    const char *next_wide = wide_lines ? nullptr : end;
    while (cursor < end) {
        if (m_stop.load(std::memory_order_relaxed))
            return false;
        if (!next_needle || next_needle < cursor)
            next_needle = data + (find_bytes(hay + (cursor - data), hay + size, needle) - hay);
        if (!next_wide || next_wide < cursor)
            next_wide = find_non_ascii(cursor, end);
        const char *candidate = std::min(next_needle, next_wide);
        if (candidate >= end)
            break;
        const char *line_start = candidate;
        while (line_start > cursor && !is_line_end(line_start[-1]))
            --line_start;
        const char *line_end = std::find_if(candidate, end, is_line_end);
        const char *after = line_end < end ? after_line_end(line_end, end) : end;
        cursor = after;
        if (next_needle >= line_end && m_needle_is_ascii &&
            !may_hit_without_needle(line_start, line_end))
            continue;
        m_line_number += count_line_ends(counted, line_start);
        if (!handle_line(line_start, line_end - line_start))
            return false;
        ++m_line_number;
        counted = after;
    }
    if (!last)
        m_line_number += count_line_ends(counted, end);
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
    const QString line = decode(data, size);
    const std::optional<LineHit> hit = m_matcher.match(line);
    if (!hit)
        return true;
    return (*m_on_hit)(m_line_number, line, *hit, 0);
}

int TextFileScanner::count_line_ends(const char *from, const char *to) const
{
    if (!std::memchr(from, '\r', size_t(to - from)))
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
