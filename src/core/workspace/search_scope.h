#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// Which files a project search reads and which folders it never enters.
namespace search_scope {

// The searched extensions, lower-cased with their dot (".lua", ".py", ...).
const QSet<QString> &text_exts();
// Folder names never entered, besides every name that starts with ".". Compared exactly.
const QSet<QString> &ignore_dirs();

bool is_ignored_dir(const QString &name);
// By the file name's lower-cased extension.
bool is_text_file(const QString &file_name);

// A filter text split at commas, each piece trimmed, empty pieces dropped.
QStringList split_patterns(const QString &text);
// "*.ext" matches names ending in ".ext"; anything else matches names containing it. Case
// matters, and only the file name is looked at.
bool matches_pattern(const QString &file_name, const QString &pattern);
bool matches_any(const QString &file_name, const QStringList &patterns);

} // namespace search_scope

// The include and exclude fields of a search, parsed once.
class SearchFilter
{
public:
    SearchFilter(const QString &include_text, const QString &exclude_text);

    // A searched extension, in the include list (or no include list) and not excluded.
    bool accepts(const QString &file_name) const;

private:
    QStringList m_include;
    QStringList m_exclude;
};
