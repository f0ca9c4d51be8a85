#include "core/workspace/search_worker.h"

#include "core/workspace/search_scope.h"
#include "core/workspace/text_file_scanner.h"

#include <QDirIterator>

#include <utility>
#include <vector>

namespace {

struct Entry
{
    QString path;
    QString name;
    bool is_dir = false;
};

// One folder's entries in the order the file system lists them. The folder is closed before
// any of its subfolders is opened, so deep trees never run out of file handles. Links to folders
// are left out: following them could loop. So are pipes, sockets and devices, which could block a
// read forever.
std::vector<Entry> list_folder(const QString &folder)
{
    std::vector<Entry> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir()) {
            if (!info.isSymLink())
                entries.push_back({info.filePath(), info.fileName(), true});
        } else if (info.isFile()) {
            entries.push_back({info.filePath(), info.fileName(), false});
        }
    }
    return entries;
}

struct Listing
{
    std::vector<Entry> entries;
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
        Q_EMIT search_finished(0, 0);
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
        Q_EMIT result_found(current, line_number, line.left(MAX_LINE_TEXT), hit.start, hit.end);
        full = hits >= MAX_RESULTS;
        return !full;
    };

    for (const QString &folder : m_query.folders) {
        if (m_stop.load() || full)
            break;
        std::vector<Listing> stack;
        stack.push_back({list_folder(folder), 0});
        while (!stack.empty() && !m_stop.load() && !full) {
            Listing &top = stack.back();
            if (top.next == top.entries.size()) {
                stack.pop_back();
                continue;
            }
            const Entry entry = top.entries[top.next++];
            if (entry.is_dir) {
                if (!search_scope::is_ignored_dir(entry.name))
                    stack.push_back({list_folder(entry.path), 0});
                continue;
            }
            if (!filter.accepts(entry.name))
                continue;
            current = entry.path;
            current_counted = false;
            Q_EMIT progress(current);
            scanner.scan(current, on_hit);
        }
    }
    Q_EMIT search_finished(hits, files);
}
