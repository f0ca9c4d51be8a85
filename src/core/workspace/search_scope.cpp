/*
 * Decides which files a project search reads and which folders it skips. It uses a fixed set of
 * text extensions, a fixed ignore list plus any dot-name, and the user's include and exclude
 * patterns, which SearchFilter splits once when it is built. accepts tests the extension first,
 * then the include list, then the exclude list, so an excluded name loses even when it is
 * included.
 */
#include "core/workspace/search_scope.h"

#include "core/file_routing.h"

namespace search_scope {

const QSet<QString> &text_exts()
{
    // Python is the further scripting language next to Lua.
    static const QSet<QString> exts = {
        QStringLiteral(".scala"), QStringLiteral(".js"),    QStringLiteral(".html"),
        QStringLiteral(".go"),    QStringLiteral(".cpp"),   QStringLiteral(".tsx"),
        QStringLiteral(".vue"),   QStringLiteral(".swift"), QStringLiteral(".sql"),
        QStringLiteral(".r"),     QStringLiteral(".rb"),    QStringLiteral(".json"),
        QStringLiteral(".conf"),  QStringLiteral(".rs"),    QStringLiteral(".log"),
        QStringLiteral(".sh"),    QStringLiteral(".md"),    QStringLiteral(".yml"),
        QStringLiteral(".ini"),   QStringLiteral(".yaml"),  QStringLiteral(".java"),
        QStringLiteral(".bat"),   QStringLiteral(".jsx"),   QStringLiteral(".h"),
        QStringLiteral(".m"),     QStringLiteral(".lua"),   QStringLiteral(".css"),
        QStringLiteral(".txt"),   QStringLiteral(".cfg"),   QStringLiteral(".php"),
        QStringLiteral(".ts"),    QStringLiteral(".xml"),   QStringLiteral(".c"),
        QStringLiteral(".py"),
    };
    return exts;
}

const QSet<QString> &ignore_dirs()
{
    static const QSet<QString> dirs = {
        QStringLiteral("build"),   QStringLiteral("node_modules"), QStringLiteral("target"),
        QStringLiteral("vendor"),  QStringLiteral("venv"),         QStringLiteral("Pods"),
        QStringLiteral("dist"),    QStringLiteral(".venv"),        QStringLiteral(".svn"),
        QStringLiteral(".vscode"), QStringLiteral(".hg"),          QStringLiteral(".idea"),
        QStringLiteral(".git"),    QStringLiteral("__pycache__"),
    };
    return dirs;
}

bool is_ignored_dir(const QString &name)
{
    // The prefix test alone covers dot-names. The set lookup is exact and case-sensitive, so
    // "build" is skipped while "Build" is entered.
    return name.startsWith(QLatin1Char('.')) || ignore_dirs().contains(name);
}

bool is_text_file(const QString &file_name)
{
    return text_exts().contains(file_routing::lower_extension(file_name));
}

QStringList split_patterns(const QString &text)
{
    QStringList patterns;
    // " *.lua, ,test " gives "*.lua" and "test"; the blank piece is dropped.
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            patterns << trimmed;
    }
    return patterns;
}

bool matches_pattern(const QString &file_name, const QString &pattern)
{
    // mid(1) drops only the star: "*.h" tests endsWith(".h"), so it matches "a.h" but not "a.hpp".
    if (pattern.startsWith(QLatin1String("*.")))
        return file_name.endsWith(QStringView(pattern).mid(1));
    // Any other pattern is a plain substring with no wildcard meaning: "test" matches
    // "my_test.lua".
    return file_name.contains(pattern);
}

bool matches_any(const QString &file_name, const QStringList &patterns)
{
    // Stops at the first pattern that matches; an empty list matches nothing.
    for (const QString &pattern : patterns) {
        if (matches_pattern(file_name, pattern))
            return true;
    }
    return false;
}

} // namespace search_scope

SearchFilter::SearchFilter(const QString &include_text, const QString &exclude_text)
    : m_include(search_scope::split_patterns(include_text)),
      m_exclude(search_scope::split_patterns(exclude_text))
{
}

bool SearchFilter::accepts(const QString &file_name) const
{
    if (!search_scope::is_text_file(file_name))
        return false;
    // An empty include list lets every text file through. With include "*.lua" and exclude "test",
    // "test_a.lua" is still rejected.
    if (!m_include.isEmpty() && !search_scope::matches_any(file_name, m_include))
        return false;
    return m_exclude.isEmpty() || !search_scope::matches_any(file_name, m_exclude);
}
