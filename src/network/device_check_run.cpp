/*
 * Drives one device check through three asynchronous stages. start makes a token and hands the
 * screenshot, running-script check and spawn to a pool thread. on_spawned receives that result on
 * the main thread and starts the report timeout. on_log_line accepts a report only if it carries
 * the run's token. finish ends whichever stage comes first and bumps m_serial, so results still in
 * flight for an ended run are dropped; m_early_report holds a report that arrives before the spawn
 * answer.
 */
#include "network/device_check_run.h"

#include "core/screen_match/device_check_chunk.h"
#include "network/device_client.h"
#include "network/device_response.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QUuid>

DeviceCheckRun::DeviceCheckRun(DeviceClient &client, QObject *parent)
    : QObject(parent), m_client(client)
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(REPORT_TIMEOUT_MS);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        Outcome outcome;
        // The message gives the interval in whole seconds, for example 15 for the default 15000
        // ms.
        outcome.error = QStringLiteral("设备在 %1 秒内没有回报结果（日志是否已连接？）")
                            .arg(m_timeout.interval() / 1000);
        outcome.screenshot = m_screenshot;
        finish(std::move(outcome));
    });
}

bool DeviceCheckRun::start(const QByteArray &body, const QString &header)
{
    if (m_busy)
        return false;
    m_busy = true;
    m_spawned = false;
    m_early_report.reset();
    m_screenshot.clear();
    // A fresh token per run lets on_log_line ignore reports from earlier runs or other scripts.
    m_token = QUuid::createUuid().toString(QUuid::Id128);
    const quint64 serial = ++m_serial;
    if (!m_client.is_connected()) {
        // Queued even for this immediate failure, so finished comes only after start has returned
        // true.
        QMetaObject::invokeMethod(
            this, [this] { on_spawned(QStringLiteral("请先连接设备"), {}); }, Qt::QueuedConnection);
        return true;
    }
    QString chunk = device_check_chunk::build(body, m_token);
    if (!header.isEmpty())
        chunk = header + QLatin1Char(' ') + chunk;
    DeviceClient *client = &m_client;
    QPointer<DeviceCheckRun> self(this);
    // The worker captures only the client pointer, the chunk, a guarded pointer and the serial,
    // never members of the run.
    QThreadPool::globalInstance()->start([client, chunk, self, serial] {
        QString error;
        const std::optional<QByteArray> shot = client->get_screenshot();
        if (!shot || shot->isEmpty()) {
            error = QStringLiteral("获取截图失败");
        } else if (client->is_script_running()) {
            error = QStringLiteral("设备上有脚本正在运行，请先停止");
        } else {
            const DeviceResponse response = client->spawn_script(chunk);
            if (!response.success)
                error = QStringLiteral("启动失败: ") + response.error;
        }
        const QByteArray screenshot = shot.value_or(QByteArray());
        // The application object outlives every run; the run itself is checked on arrival.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, serial, error, screenshot] {
                // The serial check drops the result of a run that has already finished, or that
                // has been replaced by a newer start.
                if (self && self->m_serial == serial)
                    self->on_spawned(error, screenshot);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void DeviceCheckRun::on_spawned(const QString &error, const QByteArray &screenshot)
{
    if (!m_busy)
        return;
    m_screenshot = screenshot;
    if (!error.isEmpty()) {
        Outcome outcome;
        outcome.error = error;
        outcome.screenshot = screenshot;
        finish(std::move(outcome));
        return;
    }
    m_spawned = true;
    if (m_early_report) {
        Outcome outcome;
        outcome.ok = true;
        outcome.verdict = *m_early_report;
        outcome.screenshot = screenshot;
        finish(std::move(outcome));
        return;
    }
    m_timeout.start();
}

void DeviceCheckRun::on_log_line(const QString &line)
{
    if (!m_busy || !line.contains(QLatin1String(device_check_chunk::MARKER)))
        return;
    const std::optional<device_check_chunk::Report> report = device_check_chunk::parse(line);
    // Reports with another token are skipped, so a stale report cannot end this run.
    if (!report || report->token != m_token)
        return;
    if (!m_spawned) {
        // The report overtook the answer to the spawn request.
        m_early_report = report->verdict;
        return;
    }
    Outcome outcome;
    outcome.ok = true;
    outcome.verdict = report->verdict;
    outcome.screenshot = m_screenshot;
    finish(std::move(outcome));
}

void DeviceCheckRun::finish(Outcome outcome)
{
    m_timeout.stop();
    m_busy = false;
    m_token.clear();
    // Bumping the serial makes a spawn result still on its way for this run fail the check in
    // start's callback.
    ++m_serial;
    Q_EMIT finished(outcome);
}
