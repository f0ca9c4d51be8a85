#pragma once

#include <QObject>
#include <QPointer>

class LazyPage;
class LeftPanel;
class NodeDebuggerModule;
class QWidget;

// The window's side of the node debugger: its page of the module stack, built the first time it
// is shown, and the code it generates, which goes into the current editor.
class NodeDebuggerCoordinator : public QObject
{
    Q_OBJECT

public:
    // `editors` holds the pages generated code goes into.
    NodeDebuggerCoordinator(QWidget *window, LeftPanel *editors);

    // The module-stack page; the module inside it is made when the page is first shown.
    QWidget *make_page(QWidget *parent);
    // The module, built now when it was not yet; null before the page exists.
    NodeDebuggerModule *module();
    bool is_built() const { return m_module != nullptr; }

    // Puts generated code at the current editor's cursor, or on the clipboard without one.
    void insert_code(const QString &code);
    // Shows the page (building the module) and opens the snapshot there.
    void open_snapshot(const QString &path);

Q_SIGNALS:
    void module_built(NodeDebuggerModule *module);

private:
    void on_built(QWidget *content);

    QPointer<LeftPanel> m_editors;
    QPointer<LazyPage> m_page;
    NodeDebuggerModule *m_module = nullptr;
};
