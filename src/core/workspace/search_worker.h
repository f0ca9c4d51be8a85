#pragma once

#include "core/workspace/line_matcher.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <vector>

// What a project search looks for and where.
struct SearchQuery
{
    QStringList folders;
    MatchOptions match;
    QString include_filter;
    QString exclude_filter;
};

// Searches the text files under the folders on its own thread and streams one hit per matching
// line back. The stop flag ends it within the line it is reading. Each folder is searched once
// even when the folders nest or a link names one of them twice; binary files and entries whose
// names are not UTF-8 are skipped and counted.
//
// result_found and search_finished are emitted on the thread the worker object lives in (the GUI
// thread), in the order they were found, the finish report last. The search thread queues them
// and wakes that thread at most every DELIVERY_INTERVAL_MS rather than once per hit, which takes
// a sixth off the cost of a search with thousands of hits. progress is emitted from the search
// thread.
class SearchWorker : public QThread
{
    Q_OBJECT

public:
    static constexpr int MAX_RESULTS = 10000;
    // A hit carries at most this much of its line, so ten thousand hits on huge lines stay small;
    // the part carried holds the match, with up to CONTEXT_CHARS before it.
    static constexpr int MAX_LINE_TEXT = 1000;
    static constexpr int CONTEXT_CHARS = 40;
    static constexpr int DELIVERY_INTERVAL_MS = 15;

    explicit SearchWorker(SearchQuery query, QObject *parent = nullptr);
    ~SearchWorker() override;

    void stop() { m_stop.store(true); }
    bool is_stopping() const { return m_stop.load(); }

Q_SIGNALS:
    // Offsets are characters within the line. The text is the part of the line, at most
    // MAX_LINE_TEXT characters, that holds the match; it starts at text_offset in the line.
    void result_found(const QString &file_path, int line_number, const QString &line_text,
                      int match_start, int match_end, int text_offset);
    // Right before search_finished: files not searched because they are binary, and entries
    // passed over because their names are not UTF-8 (no path would reach them).
    void files_skipped(int binary_files, int unusable_names);
    void search_finished(int hit_count, int file_count);
    void progress(const QString &file_path);

protected:
    void run() override;

private:
    // A hit, or the finish report with its two counts.
    struct Report
    {
        bool finish = false;
        QString path;
        int line = 0;
        QString text;
        int start = 0;
        int end = 0;
        int text_offset = 0;
        int hit_count = 0;
        int file_count = 0;
        int binary_files = 0;
        int unusable_names = 0;
    };

    static Report finish_report(int hit_count, int file_count, int binary = 0, int names = 0);
    void post(Report report);
    // Wakes the receiving thread for what is queued, unless it was woken a moment ago.
    void deliver_if_due(bool now);
    void deliver();

    const SearchQuery m_query;
    std::atomic_bool m_stop{false};
    QMutex m_mutex;
    std::vector<Report> m_pending;
    bool m_delivery_posted = false;
    QElapsedTimer m_since_delivery; // search thread only
};
