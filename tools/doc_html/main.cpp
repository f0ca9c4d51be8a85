// Writes the program's help page: qrv_doc_html <guide.md> <completions.json> <version> <out.html>

#include "help_page.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace {

// Prints the message after the tool's name on stderr and gives exit code 1, so each failure path
// is a single return.
int fail(const QString &message)
{
    std::fprintf(stderr, "qrv_doc_html: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Drops the program name; exactly four arguments are accepted.
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() != 4)
        return fail(QStringLiteral("usage: qrv_doc_html <guide.md> <completions.json> <version> "
                                   "<out.html>"));
    QFile guide(args[0]);
    QFile data(args[1]);
    if (!guide.open(QIODevice::ReadOnly))
        return fail(args[0] + QStringLiteral(": ") + guide.errorString());
    if (!data.open(QIODevice::ReadOnly))
        return fail(args[1] + QStringLiteral(": ") + data.errorString());
    QString error;
    // The guide is decoded as UTF-8, while the completion data goes on as raw bytes for the JSON
    // parser and its key-order reader.
    const std::optional<QString> page =
        help_page(QString::fromUtf8(guide.readAll()), data.readAll(), args[2], &error);
    if (!page)
        return fail(args[1] + QStringLiteral(": ") + error);
    // QSaveFile writes elsewhere and replaces the target only on commit, so a failed run leaves
    // any earlier page in place.
    QSaveFile out(args[3]);
    if (!out.open(QIODevice::WriteOnly))
        return fail(args[3] + QStringLiteral(": ") + out.errorString());
    out.write(page->toUtf8());
    if (!out.commit())
        return fail(args[3] + QStringLiteral(": ") + out.errorString());
    return 0;
}
