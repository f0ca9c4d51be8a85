#pragma once

#include "core/node_tree/node_code.h"
#include "core/node_tree/node_snapshot.h"
#include "core/node_tree/node_tree.h"
#include "ui/base/themed_widget.h"
#include "ui/modules/node_debugger/node_snapshot_files.h"

#include <QImage>
#include <QHash>
#include <QList>
#include <QSet>

#include <functional>

class NodeCanvas;
class NodeDeviceLink;
class NodeSearchBar;
class NodeTreeItem;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QTreeWidget;

// The node-tree page: the device's screenshot with its UI nodes marked, the node tree with its
// search, and tabs with the chosen node's properties (and its selector), actions on the device and
// generated code. A refresh runs on a worker (NodeDeviceLink), snapshot files on another
// (NodeSnapshotFiles); the tree and the canvas change here, on the GUI thread. While a snapshot
// is shown, nothing is sent to a device.
class NodeDebuggerModule : public ThemedWidget
{
    Q_OBJECT

public:
    explicit NodeDebuggerModule(QWidget *parent = nullptr);
    ~NodeDebuggerModule() override;

    // "🔄 刷新": a warning when no device is connected, else screenshot, tree chunk and bridge
    // read in the background.
    void refresh();
    // Replaces the node list, the tree and the canvas's nodes with a tree.
    void show_tree(const NodeTree &tree);
    void show_screenshot(const QImage &image);

    // The node chosen in the tree or on the canvas; null until one is.
    const NodeInfo *current_node() const;
    const NodeTree &nodes() const { return m_nodes; }
    // Chooses the node with that path as a canvas click does.
    void select_path(const QString &path);

    // Actions on the device; those on a node need a current node.
    void tap();
    void long_tap();
    void scroll(bool up);
    // `what` is said in the status once the device answered ("未连接设备" without a device).
    void send_action(const QString &chunk, const QString &what);
    void send_text();

    // The code tab.
    void generate_code();
    void copy_code();
    void insert_code();

    // "复制选择器": the current node's selector on the clipboard.
    void copy_selector();

    // "💾 保存快照" and "📂 打开快照" (snapshots are ".qrvsnap" files; see node_snapshot.h).
    void save_snapshot_as();
    void open_snapshot_dialog();
    // Saves what is shown, in the background; false when nothing is shown.
    bool save_snapshot(const QString &path);
    // Opens a snapshot in the background; the page shows it, or says why it cannot.
    void open_snapshot(const QString &path);
    bool showing_snapshot() const { return !m_snapshot_path.isEmpty(); }

    // How the page asks for a snapshot path (`save` for the save dialog, `proposed` the file
    // offered); tests answer in place of the dialogs. An empty answer cancels.
    using PathChooser = std::function<QString(bool save, const QString &proposed)>;
    void set_path_chooser(PathChooser chooser) { m_choose_path = std::move(chooser); }

    static const QString SNAPSHOT_NO_ACTIONS;

    NodeCanvas *canvas() const { return m_canvas; }
    QTreeWidget *tree() const { return m_tree; }
    QTableWidget *properties() const { return m_properties; }
    QTabWidget *tabs() const { return m_tabs; }
    QLabel *status_label() const { return m_status; }
    QAction *refresh_action() const { return m_refresh_action; }
    QComboBox *template_box() const { return m_template; }
    QPlainTextEdit *code_edit() const { return m_code; }
    QLineEdit *input_field() const { return m_input; }
    NodeDeviceLink *link() const { return m_link; }
    NodeSearchBar *search_bar() const { return m_search; }
    QAction *save_snapshot_action() const { return m_save_action; }
    QAction *open_snapshot_action() const { return m_open_action; }
    QPushButton *selector_button() const { return m_selector_button; }
    QCheckBox *auto_refresh_box() const { return m_auto_refresh; }

Q_SIGNALS:
    // "插入": the code for the current editor.
    void code_generated(const QString &code);
    // A snapshot file was shown (`error` empty) or refused.
    void snapshot_opened(const QString &path, const QString &error);
    void snapshot_saved(const QString &path, const QString &error);

protected:
    void on_theme_changed() override;

private:
    QToolBar *build_toolbar();
    QWidget *build_tree_pane();
    QWidget *build_properties_tab();
    QWidget *build_actions_tab();
    QWidget *build_code_tab();
    QPushButton *add_button(QWidget *parent, const QString &text, void (NodeDebuggerModule::*slot)());

    void set_status(const QString &text);
    // A short confirmation in the window's status bar.
    void note(const QString &text);
    void on_screenshot_fetched(const QImage &image, const QByteArray &bytes);
    void on_refresh_finished(bool loaded, const QString &status, const NodeTree &tree,
                             const QByteArray &tree_json);
    void on_action_done(bool success);
    // Asks the device for its name when the snapshot would have none.
    void learn_device_name();
    void on_device_named(const QString &ip, int port, const QString &name);
    void on_tree_selection();
    void on_canvas_clicked(const QString &path);
    void choose(int index);
    void make_current(int index);
    void fill_properties(const NodeInfo *node);
    void on_pointer_moved(QPoint point, QRgb color);
    void on_point_clicked(QPoint point);
    void on_snapshot_opened(const NodeSnapshotFiles::Opened &result);
    void on_snapshot_saved(const QString &path, const QString &error);
    // What is shown came from the device (or a snapshot) at this moment.
    void set_shown_screenshot(const QByteArray &png);
    void leave_snapshot();
    QString snapshot_status() const;
    // "快照中不可操作" for a while in the status's place.
    void refuse_in_snapshot();
    void update_snapshot_actions();

    QToolBar *m_toolbar = nullptr;
    QAction *m_refresh_action = nullptr;
    QLabel *m_status = nullptr;
    QSplitter *m_splitter = nullptr;
    QSplitter *m_side_splitter = nullptr;
    NodeCanvas *m_canvas = nullptr;
    QLabel *m_tree_header = nullptr;
    QTreeWidget *m_tree = nullptr;
    QTabWidget *m_tabs = nullptr;
    QTableWidget *m_properties = nullptr;
    QLineEdit *m_input = nullptr;
    QComboBox *m_template = nullptr;
    QPlainTextEdit *m_code = nullptr;
    QAction *m_save_action = nullptr;
    QAction *m_open_action = nullptr;
    NodeSearchBar *m_search = nullptr;
    QPushButton *m_selector_button = nullptr;
    QCheckBox *m_auto_refresh = nullptr;
    NodeDeviceLink *m_link = nullptr;
    NodeSnapshotFiles *m_files = nullptr;
    PathChooser m_choose_path;

    // What is shown, as a snapshot would keep it; the screenshot itself is the canvas's.
    NodeSnapshot m_shown;
    // The device being refreshed, kept until its results come.
    NodeSnapshot m_refreshing_device;
    // The file shown, while a snapshot is; empty otherwise.
    QString m_snapshot_path;
    // The status the label shows when the pointer is not reporting coordinates.
    QString m_status_text;
    // Bumped whenever a snapshot is opened: a refresh begun before it no longer shows.
    int m_generation = 0;
    int m_refresh_generation = 0;
    // An action finished while a refresh ran: one more refresh follows it.
    bool m_refresh_after = false;
    // Device names learnt from the devices themselves, by "ip:port", for devices the client
    // knows only by address; each device is asked once.
    QHash<QString, QString> m_device_names;
    QSet<QString> m_names_asked;

    NodeTree m_nodes;
    // The tree's items, by node index.
    QList<NodeTreeItem *> m_items;
    int m_current = -1;
};
