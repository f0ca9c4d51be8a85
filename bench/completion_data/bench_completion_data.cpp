// A completion data file with 50,000 libraries (about 2.5 MB), read by both readers as every new
// editor reads it, against parsing the same bytes with QJsonDocument and visiting every library:
// the reading must stay linear in the file's size.
#include "common/bench_support.h"
#include "core/editor/completion_data.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int LIBRARIES = 50000;
constexpr int RUNS = 5;

// The libraries in an order of their own (not sorted), each with a member; `run` makes the
// bytes differ, so no reader answers from what it kept of an earlier run.
QByteArray data_file(int run)
{
    QByteArray json =
        "{\"keywords\":[{\"name\":\"run" + QByteArray::number(run) + "\"}],\"libs\":{";
    for (int i = 0; i < LIBRARIES; ++i) {
        const QByteArray name = "lib" + QByteArray::number((i * 7919) % LIBRARIES);
        if (i)
            json += ',';
        json += '"' + name + "\":{\"childs\":[{\"name\":\"open\",\"args\":\"path\"}]}";
    }
    return json + "}}";
}

} // namespace

int main(int argc, char *argv[])
{
    const auto home = bench::isolate_home();
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("completions.json"));

    std::vector<double> read_ms;
    std::vector<double> parse_ms;
    qsizetype items = 0;
    qsizetype bytes = 0;
    for (int run = 0; run < RUNS; ++run) {
        const QByteArray json = data_file(run);
        bytes = json.size();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(json) != json.size())
            qFatal("cannot write %s", qPrintable(path));
        file.close();

        read_ms.push_back(bench::measure([&] {
                              const auto words = completion_data::read_api_words(path);
                              const auto read = completion_data::read_items(path);
                              items = read.items.size() + words.words.size();
                          }).cpu_ms);
        parse_ms.push_back(
            bench::measure([&] {
                const QJsonObject root = QJsonDocument::fromJson(json).object();
                const QJsonObject libs = root.value(QLatin1String("libs")).toObject();
                qsizetype members = 0;
                for (auto it = libs.begin(); it != libs.end(); ++it)
                    members +=
                        it.value().toObject().value(QLatin1String("childs")).toArray().size();
                if (members != LIBRARIES)
                    qFatal("the data file does not parse");
            }).cpu_ms);
    }
    const double read = bench::median(read_ms);
    const double parse = bench::median(parse_ms);
    std::printf("completion_data: %d libraries, %lld bytes, %lld words and items; both readers "
                "%.1f ms, parse and visit %.1f ms (processor time, median of %d)\n",
                LIBRARIES, qlonglong(bytes), qlonglong(items), read, parse, RUNS);
    return bench::report_ratio(QStringLiteral("completion_data"), read / parse, 8.0) ? 0 : 1;
}
