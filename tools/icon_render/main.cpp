// qrv_icon_render <size> <out_dir> <suffix> <in.svg>...
// Writes <out_dir>/<base name><suffix> for each input, a size x size PNG on a transparent
// background. Exits non-zero when any input cannot be rendered or written.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cstdio>

namespace {

bool render(const QString &input, const QString &output, int size)
{
    QSvgRenderer renderer(input);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "qrv_icon_render: cannot read %s\n", qPrintable(input));
        return false;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter sits in its own scope so that painting ends before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    // QSaveFile writes to a temporary file and replaces the output only on commit, so a failed
    // save leaves any earlier PNG in place.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        std::fprintf(stderr, "qrv_icon_render: cannot write %s\n", qPrintable(output));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Build machines have no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool size_ok = false;
    // At least one SVG must follow the three fixed arguments. Otherwise size_ok stays false and
    // the usage message is printed.
    const int size = args.size() > 4 ? args.at(1).toInt(&size_ok) : 0;
    if (!size_ok || size <= 0 || size > 4096) {
        std::fprintf(stderr, "usage: qrv_icon_render <size> <out_dir> <suffix> <in.svg>...\n");
        return 2;
    }
    const QDir out_dir(args.at(2));
    if (!QDir().mkpath(out_dir.path())) {
        std::fprintf(stderr, "qrv_icon_render: cannot create %s\n", qPrintable(out_dir.path()));
        return 1;
    }
    bool all_ok = true;
    for (qsizetype i = 4; i < args.size(); ++i) {
        // For example, icons/app.svg with suffix "_64.png" becomes <out_dir>/app_64.png, since
        // completeBaseName drops only the last extension.
        const QString output = out_dir.filePath(QFileInfo(args.at(i)).completeBaseName() + args.at(3));
        // render comes before && so that every input is still tried after an earlier failure,
        // while any failure keeps all_ok false.
        all_ok = render(args.at(i), output, size) && all_ok;
    }
    return all_ok ? 0 : 1;
}
