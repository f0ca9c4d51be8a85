#include "ui/window/node_debugger_coordinator.h"

#include "core/app_log.h"
#include "ui/modules/node_debugger/node_debugger_module.h"
#include "ui/widgets/lazy_page.h"

#include <QApplication>
#include <QClipboard>

NodeDebuggerCoordinator::NodeDebuggerCoordinator(QWidget *window)
    : QObject(window), m_window(window)
{
}

QWidget *NodeDebuggerCoordinator::make_page(QWidget *parent)
{
    m_page = new LazyPage([](QWidget *host) { return new NodeDebuggerModule(host); }, parent);
    m_page->setObjectName(QStringLiteral("NodeDebuggerPage"));
    connect(m_page, &LazyPage::content_built, this, &NodeDebuggerCoordinator::on_built);
    return m_page;
}

NodeDebuggerModule *NodeDebuggerCoordinator::module()
{
    if (!m_module && m_page)
        m_page->content();
    return m_module;
}

void NodeDebuggerCoordinator::on_built(QWidget *content)
{
    m_module = static_cast<NodeDebuggerModule *>(content);
    connect(m_module, &NodeDebuggerModule::code_generated, this,
            &NodeDebuggerCoordinator::insert_code);
    Q_EMIT module_built(m_module);
}

void NodeDebuggerCoordinator::insert_code(const QString &code)
{
    if (code.isEmpty())
        return;
    // The editor pages are not part of the window yet: the code waits on the clipboard.
    QApplication::clipboard()->setText(code);
    app_log(LogLevel::Info, QStringLiteral("代码已复制到剪贴板"));
}
