#include "core/workspace/search_worker.h"

#include "core/workspace/folder_listing.h"
#include "core/workspace/search_scope.h"
#include "core/workspace/text_file_scanner.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The entries a search looks at: folders that are not links (following a link could loop) and
// regular files (a pipe or a device could block a read forever), in the order the file system
// lists them. The folder is closed before any of its subfolders is opened, so deep trees never run
// out of file handles.
std::vector<FolderEntry> list_folder(const QString &folder)
{
    std::vector<FolderEntry> entries = folder_listing::list(folder, true);
    entries.erase(
        std::remove_if(entries.begin(), entries.end(),
                       [](const FolderEntry &e) { return e.is_dir ? e.is_link : !e.is_file; }),
        entries.end());
    return entries;
}

struct Listing
{
    QString folder;
    std::vector<FolderEntry> entries;
    size_t next = 0;
};

} // namespace

SearchWorker::SearchWorker(SearchQuery query, QObject *parent)
    : QThread(parent), m_query(std::move(query))
{
}

SearchWorker::~SearchWorker()
{
    stop();
    wait();
}

void SearchWorker::run()
{
    const LineMatcher matcher(m_query.match);
    if (!matcher.is_valid()) {
        post(finish_report(0, 0));
        return;
    }
    const SearchFilter filter(m_query.include_filter, m_query.exclude_filter);
    TextFileScanner scanner(matcher, m_stop);

    int hits = 0;
    int files = 0;
    bool full = false;
    QString current;
    bool current_counted = false;
    const TextFileScanner::HitHandler on_hit = [&](int line_number, const QString &line,
                                                   LineHit hit) {
        if (!current_counted) {
            current_counted = true;
            ++files;
        }
        ++hits;
        post({false, current, line_number, line.left(MAX_LINE_TEXT), hit.start, hit.end, 0, 0});
        full = hits >= MAX_RESULTS;
        return !full;
    };

    for (const QString &folder : m_query.folders) {
        if (m_stop.load() || full)
            break;
        std::vector<Listing> stack;
        stack.push_back({folder, list_folder(folder), 0});
        while (!stack.empty() && !m_stop.load() && !full) {
            Listing &top = stack.back();
            if (top.next == top.entries.size()) {
                stack.pop_back();
                continue;
            }
            const FolderEntry entry = top.entries[top.next++];
            if (entry.is_dir) {
                if (!search_scope::is_ignored_dir(entry.name)) {
                    QString path = folder_listing::join(top.folder, entry.name);
                    std::vector<FolderEntry> entries = list_folder(path);
                    stack.push_back({std::move(path), std::move(entries), 0});
                }
                continue;
            }
            if (!filter.accepts(entry.name))
                continue;
            current = folder_listing::join(top.folder, entry.name);
            current_counted = false;
            // Hits held back for their batch go out between files at the latest.
            deliver_if_due(false);
            Q_EMIT progress(current);
            scanner.scan(current, on_hit);
        }
    }
    post(finish_report(hits, files));
}

SearchWorker::Report SearchWorker::finish_report(int hits, int files)
{
    SearchWorker::Report report;
    report.finish = true;
    report.hit_count = hits;
    report.file_count = files;
    return report;
}

void SearchWorker::post(Report report)
{
    const bool now = report.finish;
    {
        QMutexLocker lock(&m_mutex);
        m_pending.push_back(std::move(report));
    }
    deliver_if_due(now);
}

void SearchWorker::deliver_if_due(bool now)
{
    if (!now && m_since_delivery.isValid() && m_since_delivery.elapsed() < DELIVERY_INTERVAL_MS)
        return;
    {
        QMutexLocker lock(&m_mutex);
        if (m_pending.empty() || m_delivery_posted)
            return;
        m_delivery_posted = true;
    }
    m_since_delivery.start();
    QMetaObject::invokeMethod(this, &SearchWorker::deliver, Qt::QueuedConnection);
}

void SearchWorker::deliver()
{
    std::vector<Report> batch;
    {
        QMutexLocker lock(&m_mutex);
        batch.swap(m_pending);
        m_delivery_posted = false;
    }
    for (const Report &r : batch) {
        if (r.finish)
            Q_EMIT search_finished(r.hit_count, r.file_count);
        else
            Q_EMIT result_found(r.path, r.line, r.text, r.start, r.end);
    }
}
