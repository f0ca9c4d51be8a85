#pragma once

#include "core/node_tree/node_code.h"
#include "core/node_tree/node_tree.h"
#include "ui/base/themed_widget.h"

#include <QList>

class NodeCanvas;
class NodeDeviceLink;
class NodeTreeItem;
class QAction;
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

// The node-tree page: the device's screenshot with its UI nodes marked, the node tree, and tabs
// with the chosen node's properties, actions on the device and generated code. A refresh runs on
// a worker (NodeDeviceLink); the tree and the canvas change here, on the GUI thread.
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

Q_SIGNALS:
    // "插入": the code for the current editor.
    void code_generated(const QString &code);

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
    void on_refresh_finished(bool loaded, const QString &status, const NodeTree &tree);
    void on_tree_selection();
    void on_canvas_clicked(const QString &path);
    void make_current(int index);
    void fill_properties(const NodeInfo *node);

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
    NodeDeviceLink *m_link = nullptr;

    NodeTree m_nodes;
    // The tree's items, by node index.
    QList<NodeTreeItem *> m_items;
    int m_current = -1;
};
