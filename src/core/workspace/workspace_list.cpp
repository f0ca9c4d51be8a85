/*
 * Locates, reads and writes the workspace list file. read refuses anything but a regular file
 * within MAX_FILE_BYTES, parses the JSON, and collects the string entries of the "workspaces"
 * array in order. It keeps the first problem as the error but still returns every usable path.
 * write builds the same layout by hand, escaping each path with json_string, and replaces the file
 * through QSaveFile. file_path works out the per-system location once.
 */
#include "core/workspace/workspace_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Only read uses this. write spells the same key inside its own JSON literal, so a rename must
// change both.
const QString KEY = QStringLiteral("workspaces");

QString folder_for_this_system()
{
#if defined(Q_OS_MACOS)
    return QDir::homePath() + QStringLiteral("/Library/Application Support/QRVColorPicker");
#elif defined(Q_OS_WIN)
    // An unset or empty APPDATA falls back to the usual Roaming folder under the home directory.
    const QString appdata = qEnvironmentVariable("APPDATA");
    if (!appdata.isEmpty())
        return QDir::fromNativeSeparators(appdata) + QStringLiteral("/QRVColorPicker");
    return QDir::homePath() + QStringLiteral("/AppData/Roaming/QRVColorPicker");
#else
    return QDir::homePath() + QStringLiteral("/.config/QRVColorPicker");
#endif
}

// One JSON string literal, escaped the way the JSON writer does it (non-ASCII kept as UTF-8).
QByteArray json_string(const QString &text)
{
    // The text is wrapped in a one-element array, and the compact output's brackets are cut off.
    // For a"b the array prints as ["a\"b"], which leaves "a\"b" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

namespace workspace_list {

QString file_path()
{
    // The static local is computed on the first call only, so later changes to the home folder or
    // APPDATA are not seen.
    static const QString path = folder_for_this_system() + QStringLiteral("/workspaces.json");
    return path;
}

ReadResult read(const QString &file)
{
    ReadResult result;
    QFile in;
    // A missing file gives an empty list with an empty error, which callers take as a clean start.
    if (!QFileInfo::exists(file))
        return result;
#if defined(Q_OS_UNIX)
    // Opened without waiting, then checked: a pipe or a device in the file's place would block
    // the window at the first read, or never end.
    int fd;
    // The open is retried when a signal interrupts it.
    do {
        fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    struct stat st;
    // fstat looks at the descriptor already opened, so the file checked is the one read, even if
    // the path changes in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        result.error = QStringLiteral("不是普通文件");
        return result;
    }
    // With AutoCloseHandle, QFile takes over the descriptor and closes it when it is done.
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        result.error = in.errorString();
        return result;
    }
#else
    in.setFileName(file);
    if (!QFileInfo(file).isFile()) {
        result.error = QStringLiteral("不是普通文件");
        return result;
    }
    if (!in.open(QIODevice::ReadOnly)) {
        result.error = in.errorString();
        return result;
    }
#endif
    // An oversized file is refused before anything is read.
    if (in.size() > MAX_FILE_BYTES) {
        result.error = QStringLiteral("文件过大 (%1 字节)").arg(in.size());
        return result;
    }
    QJsonParseError parse_error;
    // Read up to one byte past the limit: a file that grows meanwhile is still refused.
    const QByteArray bytes = in.read(MAX_FILE_BYTES + 1);
    if (bytes.size() > MAX_FILE_BYTES) {
        result.error = QStringLiteral("文件过大");
        return result;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse_error);
    if (parse_error.error != QJsonParseError::NoError) {
        result.error = parse_error.errorString();
        return result;
    }
    if (!doc.isObject()) {
        result.error = QStringLiteral("内容不是 JSON 对象");
        return result;
    }
    const QJsonValue list = doc.object().value(KEY);
    // A JSON object without the key is an empty list, not an error.
    if (list.isUndefined())
        return result;
    if (!list.isArray()) {
        result.error = QStringLiteral("\"workspaces\" 不是数组");
        return result;
    }
    const QJsonArray entries = list.toArray();
    // Entries that are not strings are skipped. Only the first one is reported, numbered from 1,
    // and the good paths keep their order.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].isString())
            result.paths << entries[i].toString();
        else if (result.error.isEmpty())
            result.error = QStringLiteral("第 %1 项不是文本").arg(i + 1);
    }
    return result;
}

QString write(const QString &file, const QStringList &paths)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("无法创建文件夹 %1").arg(folder);

    // An empty list gives {\n  "workspaces": []\n}. With one path p, the output is {\n
    // "workspaces": [\n    "p"\n  ]\n}, with each path on its own line.
    QByteArray json = "{\n  \"workspaces\": [";
    for (qsizetype i = 0; i < paths.size(); ++i)
        json += (i ? ",\n    " : "\n    ") + json_string(paths[i]);
    json += paths.isEmpty() ? "]\n}" : "\n  ]\n}";

    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    out.write(json);
    // If commit fails, the earlier file is left as it was.
    if (!out.commit())
        return out.errorString();
    return QString();
}

} // namespace workspace_list
