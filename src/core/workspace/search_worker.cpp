#include "core/workspace/search_worker.h"

#include "core/workspace/folder_listing.h"
#include "core/workspace/search_scope.h"
#include "core/workspace/text_file_scanner.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace {

// Tells folders seen before: nested projects, or a project reached again through a link, are
// searched once.
class VisitedFolders
{
public:
    // False when the folder was entered before (or cannot be told apart).
    bool enter(const QString &folder)
    {
#if defined(Q_OS_UNIX)
        struct stat st;
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
            return true; // listing it will find nothing
        const QPair<quint64, quint64> id(quint64(st.st_dev), quint64(st.st_ino));
        if (m_ids.contains(id))
            return false;
        m_ids.insert(id);
        return true;
#else
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty())
            return true;
        if (m_paths.contains(canonical))
            return false;
        m_paths.insert(canonical);
        return true;
#endif
    }

private:
#if defined(Q_OS_UNIX)
    QSet<QPair<quint64, quint64>> m_ids;
#else
    QSet<QString> m_paths;
#endif
};

int clamp_int(qsizetype value)
{
    return int(std::min<qsizetype>(value, INT_MAX));
}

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
    int binary = 0;
    int bad_names = 0;
    bool full = false;
    QString current;
    bool current_counted = false;
    const TextFileScanner::HitHandler on_hit = [&](int line_number, const QString &text,
                                                   LineHit hit, qsizetype text_offset) {
        if (!current_counted) {
            current_counted = true;
            ++files;
        }
        ++hits;
        // The part shown starts at the line's start when the match lies within it, otherwise a
        // little before the match.
        qsizetype from = 0;
        if (hit.end > MAX_LINE_TEXT)
            from = std::max<qsizetype>(
                0, std::min<qsizetype>(hit.start - CONTEXT_CHARS, text.size() - MAX_LINE_TEXT));
        Report report;
        report.path = current;
        report.line = line_number;
        report.text = text.mid(from, MAX_LINE_TEXT);
        report.start = clamp_int(text_offset + hit.start);
        report.end = clamp_int(text_offset + hit.end);
        report.text_offset = clamp_int(text_offset + from);
        post(std::move(report));
        full = hits >= MAX_RESULTS;
        return !full;
    };

    VisitedFolders visited;
    const auto open_folder = [&](const QString &path, std::vector<Listing> &stack) {
        if (!visited.enter(path))
            return;
        stack.push_back({path, list_folder(path), 0});
    };

    for (const QString &folder : m_query.folders) {
        if (m_stop.load() || full)
            break;
        std::vector<Listing> stack;
        open_folder(folder, stack);
        while (!stack.empty() && !m_stop.load() && !full) {
            Listing &top = stack.back();
            if (top.next == top.entries.size()) {
                stack.pop_back();
                continue;
            }
            const FolderEntry entry = top.entries[top.next++];
            // Counted only where the search would have gone in.
            if (entry.is_dir) {
                if (search_scope::is_ignored_dir(entry.name))
                    continue;
                if (entry.name_valid)
                    open_folder(folder_listing::join(top.folder, entry.name), stack);
                else
                    ++bad_names;
                continue;
            }
            if (!filter.accepts(entry.name))
                continue;
            if (!entry.name_valid) {
                ++bad_names;
                continue;
            }
            current = folder_listing::join(top.folder, entry.name);
            current_counted = false;
            // Hits held back for their batch go out between files at the latest.
            deliver_if_due(false);
            Q_EMIT progress(current);
            if (scanner.scan(current, on_hit) == TextFileScanner::Outcome::Binary)
                ++binary;
        }
    }
    post(finish_report(hits, files, binary, bad_names));
}

SearchWorker::Report SearchWorker::finish_report(int hits, int files, int binary, int names)
{
    SearchWorker::Report report;
    report.finish = true;
    report.hit_count = hits;
    report.file_count = files;
    report.binary_files = binary;
    report.unusable_names = names;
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
        if (r.finish) {
            Q_EMIT files_skipped(r.binary_files, r.unusable_names);
            Q_EMIT search_finished(r.hit_count, r.file_count);
        } else {
            Q_EMIT result_found(r.path, r.line, r.text, r.start, r.end, r.text_offset);
        }
    }
}
