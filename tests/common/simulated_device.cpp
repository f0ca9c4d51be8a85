/*
 * Starts the simulator process that stands in for a device in tests, and talks to it. The
 * constructor takes the home folder and port from the arguments, then calls start_at, which
 * launches the process and waits for it to print READY. Without a given address it retries at
 * fresh random loopback addresses while the failure is a bind error. Once the process is ready,
 * get and post make blocking HTTP requests through a local event loop, and the control calls wrap
 * them for the /_sim endpoints. The destructor stops the process, first with terminate, then by
 * force.
 */
#include "common/simulated_device.h"

#include "common/test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace {

// Exit code that start_at reads as a failed bind; it turns the error into one starting with
// "bind:", which the constructor retries.
constexpr int BIND_FAILED = 3;
// Upper bound on random addresses tried before the constructor gives up.
constexpr int MAX_ATTEMPTS = 20;

// Gives 127.0.b.c with b in 0–255 and c in 1–254, since bounded's upper limit is exclusive.
QString random_loopback_address()
{
    while (true) {
        const quint32 b = QRandomGenerator::global()->bounded(256u);
        const quint32 c = QRandomGenerator::global()->bounded(1u, 255u);
        if (b == 0 && c < 2)
            continue; // 127.0.0.1 belongs to the desktop's own services
        return QStringLiteral("127.0.%1.%2").arg(b).arg(c);
    }
}

// The value after the first occurrence of name, or empty when the option is missing or comes last;
// {"--http-port", "8080"} gives "8080".
QString option_value(const QStringList &arguments, const QString &name)
{
    const qsizetype i = arguments.indexOf(name);
    return i >= 0 && i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
}

// Runs a nested event loop until the reply finishes, unless it already has, then collects the
// status (0 without an HTTP answer), the body and the error text. The manager is not used here; it
// lives in the caller's frame and must outlive the wait.
SimulatedDevice::Reply run(QNetworkAccessManager &manager, QNetworkReply *reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    SimulatedDevice::Reply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The body is read only while the reply is still open.
    if (reply->isOpen())
        result.body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError)
        result.error = reply->errorString();
    // Queued for deletion rather than deleted, since the manager that owns it is destroyed when
    // the caller returns.
    reply->deleteLater();
    Q_UNUSED(manager);
    return result;
}

} // namespace

QString SimulatedDevice::program_path()
{
    // Tests are told the bin folder; benchmarks and other programs use the one they were built
    // with.
    QString dir = test_support::runtime_dir();
    if (dir.isEmpty())
        dir = QStringLiteral(QRV_BUILD_BIN_DIR);
    return QDir(dir).filePath(QStringLiteral("qrv-agent-sim"));
}

// The adb simulator is looked for in the same folder as the agent simulator.
QString SimulatedDevice::adb_program_path()
{
    return QDir(QFileInfo(program_path()).absolutePath()).filePath(QStringLiteral("qrv-adb-sim"));
}

SimulatedDevice::SimulatedDevice(const QStringList &extra_arguments)
{
    QStringList arguments = extra_arguments;
    m_home = option_value(arguments, QStringLiteral("--home"));
    // Without --home, a temporary folder is made and passed as --home, so the simulator and home()
    // agree; m_temp_home removes the folder when this object goes.
    if (m_home.isEmpty()) {
        m_temp_home = std::make_unique<QTemporaryDir>();
        m_home = m_temp_home->path();
        arguments << QStringLiteral("--home") << m_home;
    }
    // The port is only recorded for base_url; the arguments still pass it on to the simulator.
    const QString port = option_value(arguments, QStringLiteral("--http-port"));
    if (!port.isEmpty())
        m_http_port = quint16(port.toUInt());
    // A given address (a device started again where it was) is taken as it is.
    const QString address = option_value(arguments, QStringLiteral("--address"));
    if (!address.isEmpty()) {
        // --address and its value are removed because start_at adds --address itself; a given
        // address gets exactly one attempt.
        const qsizetype at = arguments.indexOf(QStringLiteral("--address"));
        arguments.remove(at, 2);
        start_at(address, arguments);
        return;
    }
    // Each attempt replaces m_process and m_error. A failure other than a bind, such as a missing
    // program or a time-out, stops the loop at once and leaves its error for error().
    for (int attempt = 0; attempt < MAX_ATTEMPTS && !m_ready; ++attempt) {
        if (!start_at(random_loopback_address(), arguments) &&
            !m_error.startsWith(QLatin1String("bind:")))
            break;
    }
}

// terminate first, then kill after 3 s; each wait is bounded, so the destructor blocks for about 6
// s at most.
SimulatedDevice::~SimulatedDevice()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
}

// Returns true only after a READY line. On false, m_error starts with "cannot start", "bind:",
// "exit:" or "no READY". Any earlier QProcess object held in m_process is destroyed when it is
// replaced.
bool SimulatedDevice::start_at(const QString &address, const QStringList &arguments)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(program_path());
    // A test that dies without tidying up closes the pipe, and the device goes with it.
    m_process->setArguments(QStringList{QStringLiteral("--address"), address,
                                        QStringLiteral("--exit-on-stdin-close")} +
                            arguments);
    m_process->start();
    if (!m_process->waitForStarted(READY_TIMEOUT_MS)) {
        m_error =
            QStringLiteral("cannot start %1: %2").arg(program_path(), m_process->errorString());
        return false;
    }
    QDeadlineTimer deadline(READY_TIMEOUT_MS);
    QByteArray out;
    // Lines before READY are skipped, and each wait for output lasts at most 100 ms, so both the
    // deadline and an early exit are noticed quickly.
    while (!deadline.hasExpired()) {
        if (m_process->canReadLine()) {
            const QByteArray line = m_process->readLine().trimmed();
            if (line == "READY") {
                m_address = address;
                m_ready = true;
                // Whatever the simulator writes later is read and dropped, so its pipes never
                // fill while a test runs.
                QProcess *process = m_process.get();
                QObject::connect(process, &QProcess::readyReadStandardOutput, process,
                                 [process] { process->readAllStandardOutput(); });
                QObject::connect(process, &QProcess::readyReadStandardError, process,
                                 [process] { process->readAllStandardError(); });
                return true;
            }
            continue;
        }
        // A process that exited before READY ends the wait early, so its standard error can be
        // read below.
        if (m_process->state() == QProcess::NotRunning)
            break;
        m_process->waitForReadyRead(int(qMin<qint64>(100, deadline.remainingTime())));
    }
    if (m_process->state() == QProcess::NotRunning) {
        const QString stderr_text = QString::fromLocal8Bit(m_process->readAllStandardError());
        // A bind exit with stderr "address in use" gives "bind: address in use", which lets the
        // constructor try another address.
        m_error = (m_process->exitCode() == BIND_FAILED ? QStringLiteral("bind: ")
                                                        : QStringLiteral("exit: ")) +
                  stderr_text.trimmed();
    } else {
        m_error = QStringLiteral("no READY within %1 ms").arg(READY_TIMEOUT_MS);
        // A process still running without READY is killed before the next attempt starts.
        m_process->kill();
        m_process->waitForFinished(3000);
    }
    return false;
}

QString SimulatedDevice::base_url() const
{
    return QStringLiteral("http://%1:%2").arg(m_address).arg(m_http_port);
}

SimulatedDevice::Reply SimulatedDevice::get(const QString &path, int timeout_ms) const
{
    // A fresh manager per call keeps calls independent; the transfer timeout aborts a stalled
    // request, which run reports as an error with status 0.
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(base_url() + path));
    request.setTransferTimeout(timeout_ms);
    return run(manager, manager.get(request));
}

SimulatedDevice::Reply SimulatedDevice::post(const QString &path, const QByteArray &body,
                                             const QByteArray &content_type,
                                             const QList<QPair<QByteArray, QByteArray>> &headers,
                                             int timeout_ms) const
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(base_url() + path));
    request.setTransferTimeout(timeout_ms);
    request.setHeader(QNetworkRequest::ContentTypeHeader, content_type);
    for (const auto &h : headers)
        request.setRawHeader(h.first, h.second);
    return run(manager, manager.post(request, body));
}

bool SimulatedDevice::set_fault(const QString &mode, int ms, int status) const
{
    // The body is JSON {mode, ms, status}; the call counts as taken only on HTTP 200.
    const QJsonObject object{{QStringLiteral("mode"), mode},
                             {QStringLiteral("ms"), ms},
                             {QStringLiteral("status"), status}};
    return post(QStringLiteral("/_sim/fault"), QJsonDocument(object).toJson(), "application/json")
               .status == 200;
}

bool SimulatedDevice::send_log(const QByteArray &raw) const
{
    return post(QStringLiteral("/_sim/log"), raw, "text/plain").status == 200;
}

bool SimulatedDevice::burst(qint64 count, int rate) const
{
    const QJsonObject object{{QStringLiteral("count"), count}, {QStringLiteral("rate"), rate}};
    return post(QStringLiteral("/_sim/burst"), QJsonDocument(object).toJson(), "application/json")
               .status == 200;
}

bool SimulatedDevice::drop_websocket() const
{
    return post(QStringLiteral("/_sim/ws_drop"), {}).status == 200;
}

bool SimulatedDevice::reset() const
{
    return post(QStringLiteral("/_sim/reset"), {}).status == 200;
}

QJsonArray SimulatedDevice::actions() const
{
    // A failed request or a body that is not a JSON array gives an empty array.
    return QJsonDocument::fromJson(get(QStringLiteral("/_sim/actions")).body).array();
}

QJsonObject SimulatedDevice::state() const
{
    return QJsonDocument::fromJson(get(QStringLiteral("/_sim/state")).body).object();
}

bool SimulatedDevice::wait_until_idle(int timeout_ms) const
{
    QDeadlineTimer deadline(timeout_ms);
    while (!deadline.hasExpired()) {
        // A missing "running" key counts as still running, and so does a failed request, which
        // gives an empty object; only an explicit false ends the wait early. It polls every 20 ms.
        if (!state().value(QStringLiteral("running")).toBool(true))
            return true;
        QThread::msleep(20);
    }
    return false;
}

QByteArray SimulatedDevice::unscramble(const QByteArray &reply)
{
    const QByteArray marker = QByteArrayLiteral("QRVSIM-NOT-ENCRYPTED\n");
    if (!reply.startsWith(marker))
        return {};
    // The text after the marker is trimmed before decoding. Byte 0 is XORed with 0x5A, byte 1 with
    // 0x67, and byte 20 with (90 + 260) mod 256 = 94.
    QByteArray bytes = QByteArray::fromBase64(reply.mid(marker.size()).trimmed());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(uchar(bytes[i]) ^ uchar((0x5A + 13 * i) % 256));
    return bytes;
}
