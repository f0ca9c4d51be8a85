/*
 * Times one 1080 x 2340 screenshot from a simulated device, first through
 * DeviceClient::get_screenshot_async and then through a bare QNetworkAccessManager GET of
 * /snapshot, with both results decoded by QImage::fromData. Each round runs the client first and
 * the bare fetch second, and each waits in its own polled event loop. After the warm-up rounds,
 * the median of each path is compared against TARGET.
 */
#include "common/bench_support.h"
#include "common/simulated_device.h"
#include "network/device_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <cstdio>
#include <vector>

// A 1080 x 2340 PNG from a simulated device to a decoded image: through the device client's
// asynchronous screenshot (fetched on its worker, handed over queued) against a plain network
// access manager fetch of the same URL, decoded the same way.
namespace {

// Rounds counted in the medians; WARMUP rounds run before them and are dropped.
constexpr int ROUNDS = 15;
constexpr int WARMUP = 2;
constexpr double TARGET = 1.2;

// Runs the event loop until the image arrived; its size (empty on failure).
QSize wait_for(QImage *image, bool *failed)
{
    // The image is set by a signal handler, so a 1 ms poll is used to notice either that it
    // arrived or that a failure flag was raised.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!image->isNull() || *failed)
            loop.quit();
    });
    poll.start(1);
    // Caps the wait at 30 s so a lost reply ends the loop; the image then stays null and its empty
    // size fails the check below.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    return image->size();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qputenv("QRV_TEST_RUNTIME_DIR", QRV_BIN_DIR);
    SimulatedDevice device;
    DeviceClient client;
    if (!device.is_ready() || !client.connect_to(device.address(), device.http_port())) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(device.error()));
        // A ratio of 99, far over TARGET, reports the setup failure as a failed result.
        bench::report_ratio(QStringLiteral("screenshot"), 99, TARGET);
        return 1;
    }

    QImage client_image;
    bool client_failed = false;
    // These handlers stay connected for every round and write into the variables that wait_for
    // polls.
    QObject::connect(&client, &DeviceClient::screenshot_received, &app,
                     [&](const QByteArray &data) { client_image = QImage::fromData(data); });
    QObject::connect(&client, &DeviceClient::error_occurred, &app,
                     [&](const QString &) { client_failed = true; });

    QNetworkAccessManager manager;
    const QUrl url(device.base_url() + QStringLiteral("/snapshot"));
    QImage bare_image;
    bool bare_failed = false;

    const QSize expected(1080, 2340);
    std::vector<double> client_ms, bare_ms;
    QElapsedTimer clock;
    for (int round = 0; round < WARMUP + ROUNDS; ++round) {
        // Resets the image to null so wait_for waits for this round's image instead of returning
        // at once on the previous one.
        client_image = QImage();
        clock.start();
        client.get_screenshot_async();
        const QSize a = wait_for(&client_image, &client_failed);
        const double c = double(clock.nsecsElapsed()) / 1e6;

        bare_image = QImage();
        clock.start();
        QNetworkReply *reply = manager.get(QNetworkRequest(url));
        // The reply is captured by value so the handler can read it; deleteLater frees it after
        // the handler returns.
        QObject::connect(reply, &QNetworkReply::finished, &app, [&, reply] {
            if (reply->error() == QNetworkReply::NoError)
                bare_image = QImage::fromData(reply->readAll());
            else
                bare_failed = true;
            reply->deleteLater();
        });
        const QSize b = wait_for(&bare_image, &bare_failed);
        const double d = double(clock.nsecsElapsed()) / 1e6;

        // Both paths must give the expected size; a failure or a timeout gives an empty size and
        // ends the run.
        if (a != expected || b != expected) {
            std::fprintf(stderr, "round %d: images %dx%d and %dx%d\n", round, a.width(),
                         a.height(), b.width(), b.height());
            bench::report_ratio(QStringLiteral("screenshot"), 99, TARGET);
            return 1;
        }
        if (round >= WARMUP) {
            client_ms.push_back(c);
            bare_ms.push_back(d);
        }
    }

    const double client_median = bench::median(client_ms);
    const double bare_median = bench::median(bare_ms);
    std::printf("screenshot: get_screenshot_async %.1f ms, bare QNetworkAccessManager %.1f ms\n",
                client_median, bare_median);
    // The exit status follows report_ratio's verdict on the client-to-bare ratio.
    return bench::report_ratio(QStringLiteral("screenshot"), client_median / bare_median, TARGET)
               ? 0
               : 1;
}
