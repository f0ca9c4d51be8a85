/*
 * Emulates a small, read-only device shell for bridge streams: run() splits a command line into
 * words with sh-like quoting, and run_words() dispatches to vu, cat, ls or echo. Output is a list
 * of pieces, each either text or a host file path that the caller reads later, so file contents
 * are not loaded here. Paths are made absolute from the device root and mapped through DeviceHome,
 * and those it refuses report Permission denied.
 */
#include "bridge_shell.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int MAX_VU_DEPTH = 4;
const QString SHELL = QStringLiteral("/system/bin/sh");

BridgeShell::Piece text(const QString &line)
{
    return {line.toUtf8() + '\n', QString()};
}

// The shell's working folder is the device's root; relative paths start there.
QString device_path(const QString &word)
{
    // 'sdcard/a.txt' becomes '/sdcard/a.txt'; absolute paths are kept.
    return word.startsWith(QLatin1Char('/')) ? word : QLatin1Char('/') + word;
}

} // namespace

BridgeShell::BridgeShell(DeviceHome home) : m_home(std::move(home)) {}

// Only words, quotes and backslashes are understood; operators and substitutions are errors rather
// than text. Adjacent quoted and plain parts join into one word: a'b c'd yields 'ab cd'.
std::optional<QStringList> BridgeShell::split(const QString &line, QString *error)
{
    QStringList words;
    QString word;
    bool in_word = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line.at(i);
        if (ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('\n')) {
            if (in_word)
                words.append(word);
            word.clear();
            in_word = false;
        } else if (ch == QLatin1Char('#') && !in_word) {
            break;
        } else if (ch == QLatin1Char('\'')) {
            const qsizetype end = line.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0) {
                *error = SHELL + QStringLiteral(": syntax error: unterminated quoted string");
                return std::nullopt;
            }
            word += line.mid(i + 1, end - i - 1);
            in_word = true;
            i = end;
        } else if (ch == QLatin1Char('"')) {
            qsizetype j = i + 1;
            for (; j < line.size() && line.at(j) != QLatin1Char('"'); ++j) {
                if (line.at(j) == QLatin1Char('$') || line.at(j) == QLatin1Char('`')) {
                    *error = SHELL + QStringLiteral(": substitutions are not supported here");
                    return std::nullopt;
                }
                // Inside double quotes a backslash escapes only \, ", $ and `; before anything
                // else it is kept.
                if (line.at(j) == QLatin1Char('\\') && j + 1 < line.size() &&
                    QStringLiteral("\\\"$`").contains(line.at(j + 1)))
                    ++j;
                word += line.at(j);
            }
            if (j >= line.size()) {
                *error = SHELL + QStringLiteral(": syntax error: unterminated quoted string");
                return std::nullopt;
            }
            in_word = true;
            i = j;
        } else if (ch == QLatin1Char('\\')) {
            // A trailing backslash adds nothing but still produces an empty word.
            if (i + 1 < line.size())
                word += line.at(++i);
            in_word = true;
        } else if (QStringLiteral("|&;<>()$`").contains(ch)) {
            *error = SHELL + QStringLiteral(": '%1' is not supported here").arg(ch);
            return std::nullopt;
        } else {
            word += ch;
            in_word = true;
        }
    }
    if (in_word)
        words.append(word);
    return words;
}

QList<BridgeShell::Piece> BridgeShell::run(const QString &command_line) const
{
    QString error;
    const std::optional<QStringList> words = split(command_line, &error);
    if (!words)
        return {text(error)};
    return run_words(*words, 0);
}

QList<BridgeShell::Piece> BridgeShell::run_words(const QStringList &words, int depth) const
{
    if (words.isEmpty())
        return {};
    const QString &name = words.first();
    const QStringList args = words.mid(1);
    if (name == QLatin1String("vu")) {
        if (depth >= MAX_VU_DEPTH)
            return {text(QStringLiteral("vu: nested too deeply"))};
        QString error;
        // vu joins its arguments and splits them again, removing one level of quoting: vu 'cat
        // /data/local/tmp/node_tree.json' runs cat on that path. Each level adds one to depth, up
        // to MAX_VU_DEPTH.
        const std::optional<QStringList> inner = split(args.join(QLatin1Char(' ')), &error);
        if (!inner)
            return {text(error)};
        return run_words(*inner, depth + 1);
    }
    if (name == QLatin1String("cat"))
        return cat(args);
    if (name == QLatin1String("ls"))
        return ls(args);
    if (name == QLatin1String("echo"))
        return {text(args.join(QLatin1Char(' ')))};
    // Unknown commands are answered with the shell path, the name and 'not found'.
    return {text(QStringLiteral("%1: %2: not found").arg(SHELL, name))};
}

QList<BridgeShell::Piece> BridgeShell::cat(const QStringList &paths) const
{
    QList<Piece> out;
    for (const QString &path : paths) {
        const auto host = m_home.map(device_path(path));
        const QFileInfo info(host.value_or(QString()));
        // Each argument gets its own result, so one bad path does not stop the others; a plain
        // file becomes a file piece for the connection to stream.
        if (!host)
            out.append(text(QStringLiteral("cat: %1: Permission denied").arg(path)));
        else if (!info.exists())
            out.append(text(QStringLiteral("cat: %1: No such file or directory").arg(path)));
        else if (info.isDir())
            out.append(text(QStringLiteral("cat: %1: Is a directory").arg(path)));
        // A pipe or a device would block the reader; only plain files are read.
        else if (!info.isFile())
            out.append(text(QStringLiteral("cat: %1: Permission denied").arg(path)));
        else
            out.append({QByteArray(), *host});
    }
    return out;
}

QList<BridgeShell::Piece> BridgeShell::ls(const QStringList &paths) const
{
    QList<Piece> out;
    // With no arguments, the device root is listed.
    const QStringList targets = paths.isEmpty() ? QStringList{QStringLiteral("/")} : paths;
    for (const QString &path : targets) {
        if (path.startsWith(QLatin1Char('-'))) {
            out.append(text(QStringLiteral("ls: option %1 is not supported here").arg(path)));
            continue;
        }
        const auto host = m_home.map(device_path(path));
        const QFileInfo info(host.value_or(QString()));
        if (!host) {
            out.append(text(QStringLiteral("ls: %1: Permission denied").arg(path)));
        } else if (!info.exists()) {
            out.append(text(QStringLiteral("ls: %1: No such file or directory").arg(path)));
        } else if (!info.isDir()) {
            // A path that is not a folder is echoed as given.
            out.append(text(path));
        } else {
            const QStringList names =
                QDir(*host).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                      QDir::Name);
            // With several targets, each folder listing is headed by its path and a colon.
            if (targets.size() > 1)
                out.append(text(path + QLatin1Char(':')));
            for (const QString &entry : names)
                out.append(text(entry));
        }
    }
    return out;
}
