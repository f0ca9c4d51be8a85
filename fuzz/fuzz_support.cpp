#include "fuzz_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace fuzz_support {

void ensure_application()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    // Kept for the life of the process: destroyed at exit it would outlive Qt's own statics.
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

QString scratch_file(const QByteArray &content)
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/qrv-fuzz-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("input"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return path;
}

uint8_t take_byte(QByteArray &input)
{
    if (input.isEmpty())
        return 0;
    const auto first = static_cast<uint8_t>(input.at(0));
    input.remove(0, 1);
    return first;
}

} // namespace fuzz_support
