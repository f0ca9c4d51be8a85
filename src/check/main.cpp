/*
 * Runs the checks of one Lua file against every image listed under a folder and compares each
 * verdict with the folder's label file. It parses the arguments, reads the checks file, lists the
 * images and loads the labels, and any failure there ends with status 2. A suite factory builds
 * CheckSuite objects; the first one, built here, proves the file loads and supplies the check
 * names. CheckBatch gets the factory and the ideal thread count, and hands each image's result to
 * a callback that adds one report row per check.
 */
#include "check_report.h"

#include "core/image_ops/image_input_check.h"
#include "core/screen_match/check_batch.h"
#include "core/screen_match/labels_file.h"
#include "core/screen_match/screenshot_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <cstdio>

using namespace screen_match;

namespace {

// These match the usage text: 0 when every label holds, 1 when some label fails, 2 for bad input.
constexpr int EXIT_HOLDS = 0;
constexpr int EXIT_FAILS = 1;
constexpr int EXIT_BAD_INPUT = 2;
// A larger checks file is refused before reading, and read() never takes more than this, even if
// the file grows in between.
constexpr qint64 MAX_CHECKS_FILE_BYTES = 16 * 1024 * 1024;

const char USAGE[] = R"(用法: qrv-check [--json] CHECKS.lua DIR

对 DIR 里（含子文件夹）的每张截图运行 CHECKS.lua 定义的检查，并与 DIR/qrv-labels.json
里的标注比较。

CHECKS.lua 每个检查调用一次 check("名称", function() return ... end)；函数对每张图像运行
一次，screen 指向该图像。第一个返回值决定结果：true 为匹配；两个 >= 0 的数字为在该位置
匹配；其他（false、nil、-1）为不匹配；出错则为 error。

选项:
  --json      每个检查 × 图像输出一行 JSON：check、image、expected、got、x、y、ms、error
  -h, --help  显示本说明
  --version   显示版本

退出状态: 0 所有已标注的期望都成立；1 有不成立的；2 输入有误（文件或文件夹不存在、
检查文件无法加载、标注文件损坏）。
)";

void print_error(const QString &text)
{
    const QByteArray bytes = (QStringLiteral("qrv-check: ") + text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

struct Arguments
{
    bool json = false;
    QString checks;
    QString dir;
};

// No value after printing what the user needs; `status` then holds the exit status.
std::optional<Arguments> parse(const QStringList &args, int *status)
{
    Arguments parsed;
    QStringList positional;
    // After a bare --, every argument is positional, so a file whose name starts with a dash can
    // still be named.
    bool options_done = false;
    for (const QString &arg : args) {
        if (!options_done && arg == QLatin1String("--")) {
            options_done = true;
        } else if (!options_done && (arg == QLatin1String("-h") || arg == QLatin1String("--help"))) {
            std::fputs(USAGE, stdout);
            *status = EXIT_HOLDS;
            return std::nullopt;
        } else if (!options_done && arg == QLatin1String("--version")) {
            std::printf("qrv-check %s\n", QRV_VERSION);
            *status = EXIT_HOLDS;
            return std::nullopt;
        } else if (!options_done && arg == QLatin1String("--json")) {
            parsed.json = true;
        } else if (!options_done && arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            print_error(QStringLiteral("未知选项 %1（见 --help）").arg(arg));
            *status = EXIT_BAD_INPUT;
            return std::nullopt;
        } else {
            positional.append(arg);
        }
    }
    // Exactly two positionals are needed; one too few or too many is a usage error with status 2.
    if (positional.size() != 2) {
        print_error(QStringLiteral("需要两个参数: CHECKS.lua DIR（见 --help）"));
        *status = EXIT_BAD_INPUT;
        return std::nullopt;
    }
    parsed.checks = positional[0];
    parsed.dir = positional[1];
    return parsed;
}

std::optional<QByteArray> read_checks(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        print_error(QStringLiteral("检查文件不存在: %1").arg(path));
        return std::nullopt;
    }
    if (!info.isFile() || info.size() > MAX_CHECKS_FILE_BYTES) {
        print_error(QStringLiteral("检查文件不是普通文件或过大: %1").arg(path));
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        print_error(QStringLiteral("无法读取检查文件 %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    return file.read(MAX_CHECKS_FILE_BYTES);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // parse sets this whenever it returns no value: 0 for help or version, 2 for errors.
    int status = EXIT_BAD_INPUT;
    // mid(1) drops the program name.
    const std::optional<Arguments> args = parse(app.arguments().mid(1), &status);
    if (!args)
        return status;

    const std::optional<QByteArray> code = read_checks(args->checks);
    if (!code)
        return EXIT_BAD_INPUT;
    const QString checks_name = QFileInfo(args->checks).fileName();
    // The absolute folder is used for the labels file and the job paths, while list_images gets
    // the folder as typed.
    const QString dir = QDir(args->dir).absolutePath();

    const ImageListing listing = list_images(args->dir);
    if (!listing.error.isEmpty()) {
        print_error(listing.error);
        return EXIT_BAD_INPUT;
    }
    // A listing cut short at MAX_IMAGES is only reported; the images that were listed are still
    // checked.
    if (listing.truncated)
        print_error(QStringLiteral("图像超过 %1 张，只检查前 %1 张").arg(MAX_IMAGES));

    const LabelsFile labels = LabelsFile::read(dir);
    if (labels.is_broken()) {
        print_error(QStringLiteral("标注文件 %1 有误: %2")
                        .arg(LabelsFile::path_in(dir), labels.error()));
        return EXIT_BAD_INPUT;
    }

    image_input_check::install_allocation_limit();
    // Each call builds a fresh suite from the same code and template root; a load failure returns
    // nullptr with the reason in error.
    const auto make_suite = [&](QString *error) -> std::unique_ptr<CheckSuite> {
        auto suite = std::make_unique<CheckSuite>();
        suite->set_template_root(dir);
        if (!suite->load_file_code(*code, checks_name, error))
            return nullptr;
        return suite;
    };
    QString error;
    // This suite only confirms the file loads and gives the check names; the batch receives only
    // the factory, not this object.
    const std::unique_ptr<CheckSuite> first = make_suite(&error);
    if (!first) {
        print_error(QStringLiteral("检查文件无法加载: %1").arg(error));
        return EXIT_BAD_INPUT;
    }
    const QStringList names = first->names();

    // Labels naming an image or a check the run does not have are reported, not dropped.
    const QSet<QString> images(listing.paths.begin(), listing.paths.end());
    // For each defined check, every labelled image name missing from the listing prints a warning,
    // and the run goes on.
    for (const QString &check : names) {
        const QJsonObject of_check = labels.labels_of(check);
        for (auto it = of_check.begin(); it != of_check.end(); ++it) {
            if (!images.contains(it.key()))
                print_error(QStringLiteral("标注的图像不在文件夹里: %1（检查 %2）").arg(it.key(), check));
        }
    }

    QList<ImageJob> jobs;
    // Each job carries the relative name for the report, the absolute path for loading, and an
    // empty image.
    for (const QString &relative : listing.paths)
        jobs.append(ImageJob{relative, QDir(dir).filePath(relative), QImage()});

    CheckReport report(stdout, args->json);
    CheckBatch batch(make_suite, QThread::idealThreadCount());
    // The index argument is ignored; rows follow the order in which the batch hands over results.
    batch.run(jobs, [&](int, ImageResult &&result) {
        for (int c = 0; c < names.size(); ++c) {
            CheckReport::Row row;
            row.check = names[c];
            row.image = result.name;
            row.expected = labels.label(names[c], result.name);
            // An image that failed to load gives an ERROR row for every check, and that row fails
            // whatever label it has.
            if (!result.load_error.isEmpty()) {
                row.verdict.outcome = CheckVerdict::Outcome::ERROR;
                row.verdict.error = result.load_error;
            } else {
                // QList::value returns a default-built run when the result has fewer runs than
                // there are names, so a short result never indexes past the end.
                row.verdict = result.runs.value(c).verdict;
            }
            report.add(row);
        }
    });
    report.finish(stderr);
    // Status is 1 when any labelled row failed, errors included; errors on unlabelled rows alone
    // still give 0.
    return report.all_hold() ? EXIT_HOLDS : EXIT_FAILS;
}
