#pragma once

#include "core/workspace/line_matcher.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

// Reads one text file block by block and hands each of its lines that holds a hit to a handler,
// with its number (from 1) and its text without the line end (CR LF, LF or CR). Undecodable UTF-8
// bytes are dropped. A file with a NUL byte in its first block is taken for binary and not
// searched.
//
// Memory stays within a few blocks however long a line is: a line longer than MAX_LINE_BYTES is
// searched in windows of that size, each starting OVERLAP_BYTES before the end of the one before,
// so a match is found wherever it lies unless it is itself longer than OVERLAP_BYTES and crosses
// a window's end.
class TextFileScanner
{
public:
    static constexpr qsizetype BLOCK_BYTES = 256 * 1024;
    static constexpr qsizetype MAX_LINE_BYTES = 1024 * 1024;
    static constexpr qsizetype OVERLAP_BYTES = 64 * 1024;

    // `text` is the line, or for a line longer than MAX_LINE_BYTES the window of it that holds
    // the hit; `text_offset` is where `text` starts in the line, in characters, and the hit's
    // offsets are within `text`. Answers false to end the scan at once.
    using HitHandler = std::function<bool(int line_number, const QString &text, LineHit hit,
                                          qsizetype text_offset)>;

    enum class Outcome
    {
        Done,
        Unreadable,
        Binary,
        Stopped, // by the stop flag or the handler
    };

    TextFileScanner(const LineMatcher &matcher, const std::atomic_bool &stop);

    Outcome scan(const QString &path, const HitHandler &on_hit);

private:
    // `last`: nothing follows the region.
    bool process_region(const char *data, qsizetype size, bool last);
    bool scan_candidates(const char *data, qsizetype size, bool last);
    bool scan_every_line(const char *data, qsizetype size);
    bool handle_line(const char *data, qsizetype size);
    // One window of an over-long line. Answers false to stop; `hit` tells whether it held one.
    bool handle_window(const char *data, qsizetype size, bool first, bool last, bool &hit);
    // Searches the window of an over-long line that starts at `from` (its first when `first`);
    // afterwards the buffer keeps only what the next window needs. Answers false to stop.
    bool slide_window(const char *from, bool first, bool &skipping);
    int count_line_ends(const char *from, const char *to) const;

    const LineMatcher &m_matcher;
    const std::atomic_bool &m_stop;
    const HitHandler *m_on_hit = nullptr;
    QByteArray m_buffer;
    QByteArray m_folded;
    int m_line_number = 1;
    bool m_needle_is_ascii = true;
    bool m_in_long_line = false;   // a window of the current line was searched without a hit
    qsizetype m_long_line_chars = 0; // characters of that line before the buffer's start
};
