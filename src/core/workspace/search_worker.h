#pragma once

#include "core/workspace/line_matcher.h"

#include <QStringList>
#include <QThread>

#include <atomic>

// What a project search looks for and where.
struct SearchQuery
{
    QStringList folders;
    MatchOptions match;
    QString include_filter;
    QString exclude_filter;
};

// Searches the text files under the folders on its own thread and streams one hit per matching
// line back through queued signals. The stop flag ends it within the line it is reading.
class SearchWorker : public QThread
{
    Q_OBJECT

public:
    static constexpr int MAX_RESULTS = 10000;
    // A hit carries at most this much of its line, so ten thousand hits on huge lines stay small.
    static constexpr int MAX_LINE_TEXT = 1000;

    explicit SearchWorker(SearchQuery query, QObject *parent = nullptr);
    ~SearchWorker() override;

    void stop() { m_stop.store(true); }
    bool is_stopping() const { return m_stop.load(); }

Q_SIGNALS:
    // Offsets are characters within the line; the text is cut at MAX_LINE_TEXT characters.
    void result_found(const QString &file_path, int line_number, const QString &line_text,
                      int match_start, int match_end);
    void search_finished(int hit_count, int file_count);
    void progress(const QString &file_path);

protected:
    void run() override;

private:
    const SearchQuery m_query;
    std::atomic_bool m_stop{false};
};
