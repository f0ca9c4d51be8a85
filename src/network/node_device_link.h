#pragma once

#include "core/node_tree/node_tree.h"

#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <atomic>

namespace node_bridge {
struct Read;
}

// The node debugger's side of the device link. A refresh runs its steps in order on a worker
// thread: the screenshot, the tree chunk, a short pause for the device to write the file, the
// bridge read and the parse; what it finds comes back to the owner's thread as signals. Node
// actions are chunks sent one after another on a second worker, so a slow device never blocks
// the caller.
class NodeDeviceLink : public QObject
{
    Q_OBJECT

public:
    struct Timing
    {
        int pause_ms = 500;
        int bridge_timeout_ms = 10000;
    };

    explicit NodeDeviceLink(QObject *parent = nullptr);
    // Waits for the step under way (each is bounded by its time-out); later steps and queued
    // actions are dropped.
    ~NodeDeviceLink() override;

    void set_timing(const Timing &timing) { m_timing = timing; }

    // Starts a refresh of the connected device; false when none is connected or a refresh is
    // already running.
    bool refresh();
    bool is_refreshing() const { return m_refreshing; }
    // Sends one action chunk behind those sent before; false when no device is connected.
    // `what` says what the action does ("点击 (160, 330)"); action_done carries it back.
    bool act(const QString &chunk, const QString &what = QString());
    // Asks the connected device for its name (GET /deviceinfo, a "name" or "devname" member at
    // the top or in "data"), for a snapshot when the client was given none; the answer, empty
    // when there is none, comes as device_named. False when no device is connected.
    bool look_up_name();

    // The name in a /deviceinfo reply, or an empty text.
    static QString name_in(const QVariant &reply);

    // Turns a finished bridge read into a tree, or into the status text of its failure.
    static bool evaluate(const node_bridge::Read &read, NodeTree *tree, QString *status);

    static const QString FETCHING;
    static const QString SPAWN_FAILED;

Q_SIGNALS:
    // The refresh's screenshot came and decoded; `bytes` are as the device sent them.
    void screenshot_fetched(const QImage &image, const QByteArray &bytes);
    // The refresh ended: with a tree when `loaded` (and the JSON it came from, as the device
    // wrote it), else the status says why.
    void refresh_finished(bool loaded, const QString &status, const NodeTree &tree,
                          const QByteArray &tree_json);
    // An action's chunk was answered (or failed).
    void action_done(const QString &chunk, bool success);
    // The same for the user: what was done, or what was asked and why the device refused.
    void action_reported(const QString &text, bool success);
    void device_named(const QString &ip, int port, const QString &name);

private:
    void run_refresh(const QString &ip);
    // Sleeps up to `ms`, less when the link is going; false when it is.
    bool pause(int ms) const;

    Timing m_timing;
    bool m_refreshing = false;
    std::atomic_bool m_closing{false};
    QThreadPool m_refresh_worker;
    QThreadPool m_action_worker;
    QThreadPool m_info_worker;
};
