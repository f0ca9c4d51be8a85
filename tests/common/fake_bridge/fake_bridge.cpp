// FAKE_BRIDGE picks what this program does:
//   args        prints its arguments, one a line
//   file:PATH   prints the file
//   text:TEXT   prints the text
//   fail        prints an error to standard error and exits with 1
//   hang        waits a minute
//   flood       prints without end
//   crash       ends by a signal
#include <QByteArray>
#include <QFile>
#include <QThread>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    const QByteArray mode = qgetenv("FAKE_BRIDGE");
    if (mode == "args") {
        for (int i = 1; i < argc; ++i)
            std::printf("%s\n", argv[i]);
    } else if (mode.startsWith("file:")) {
        QFile file(QString::fromLocal8Bit(mode.mid(5)));
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        const QByteArray data = file.readAll();
        std::fwrite(data.constData(), 1, size_t(data.size()), stdout);
    } else if (mode.startsWith("text:")) {
        std::fwrite(mode.constData() + 5, 1, size_t(mode.size() - 5), stdout);
    } else if (mode == "fail") {
        std::fputs("error: device offline\n", stderr);
        return 1;
    } else if (mode == "hang") {
        QThread::sleep(60);
    } else if (mode == "flood") {
        const QByteArray block(1 << 16, 'x');
        while (std::fwrite(block.constData(), 1, size_t(block.size()), stdout) > 0) {
        }
    } else if (mode == "crash") {
        std::raise(SIGKILL);
    }
    return 0;
}
