#pragma once

#include "core/workspace/line_matcher.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

// Reads one text file block by block and hands each of its lines that holds a hit to a handler,
// with its number (from 1) and its text without the line end (CR LF, LF or CR). Memory stays
// within a few blocks: a line longer than MAX_LINE_BYTES is searched in its first
// MAX_LINE_BYTES bytes only. Undecodable UTF-8 bytes are dropped.
class TextFileScanner
{
public:
    static constexpr qsizetype BLOCK_BYTES = 256 * 1024;
    static constexpr qsizetype MAX_LINE_BYTES = 1024 * 1024;

    // Answers false to end the scan at once.
    using HitHandler = std::function<bool(int line_number, const QString &line, LineHit hit)>;

    enum class Outcome
    {
        Done,
        Unreadable,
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
    int count_line_ends(const char *from, const char *to) const;

    const LineMatcher &m_matcher;
    const std::atomic_bool &m_stop;
    const HitHandler *m_on_hit = nullptr;
    QByteArray m_buffer;
    QByteArray m_folded;
    int m_line_number = 1;
    bool m_needle_is_ascii = true;
};
