/*
 * Owns the node debugger's lazily built page and forwards the code its module generates into the
 * left panel's current editor. make_page must run first: it creates the LazyPage whose
 * content_built signal leads to on_built. on_built records the module, connects code_generated to
 * insert_code and announces module_built. module() and open_snapshot ask the page for its content,
 * which forces the build when it has not happened yet.
 */
#include "ui/window/node_debugger_coordinator.h"

#include "core/app_log.h"
#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/modules/lua_editor/lua_editor_widget.h"
#include "ui/modules/node_debugger/node_debugger_module.h"
#include "ui/modules/panels/left_panel.h"
#include "ui/widgets/lazy_page.h"

#include <QApplication>
#include <QClipboard>
#include <QStackedWidget>

NodeDebuggerCoordinator::NodeDebuggerCoordinator(QWidget *window, LeftPanel *editors)
    : QObject(window), m_editors(editors)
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
    // Without a page nothing can be built and null is returned; m_module is set only in on_built,
    // so the result is whatever that has recorded.
    if (!m_module && m_page)
        m_page->content();
    return m_module;
}

void NodeDebuggerCoordinator::on_built(QWidget *content)
{
    // The cast relies on the page's factory in make_page, which makes a NodeDebuggerModule.
    m_module = static_cast<NodeDebuggerModule *>(content);
    connect(m_module, &NodeDebuggerModule::code_generated, this,
            &NodeDebuggerCoordinator::insert_code);
    Q_EMIT module_built(m_module);
}

void NodeDebuggerCoordinator::insert_code(const QString &generated)
{
    if (generated.isEmpty())
        return;
    // A line of its own: what is typed next starts below it.
    const QString code =
        generated.endsWith(QLatin1Char('\n')) ? generated : generated + QLatin1Char('\n');
    if (LuaEditorWidget *page = m_editors ? m_editors->current_editor() : nullptr) {
        // At the caret, which then stands after the code, as after typing it.
        LuaEditor *editor = page->editor();
        // SCI_ADDTEXT takes a byte length, so the UTF-8 size is passed: a line holding two CJK
        // characters plus a newline is 7 bytes, not 3 characters.
        const QByteArray bytes = code.toUtf8();
        editor->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, static_cast<unsigned long>(bytes.size()),
                              bytes.constData());
        editor->setFocus();
        return;
    }
    // Without a current page the code is not lost: it goes to the clipboard, and the log says so.
    QApplication::clipboard()->setText(code);
    app_log(LogLevel::Info, QStringLiteral("代码已复制到剪贴板"));
}

void NodeDebuggerCoordinator::open_snapshot(const QString &path)
{
    NodeDebuggerModule *page_module = module();
    if (!page_module)
        return;
    // The page is brought forward only when it sits directly in a QStackedWidget.
    if (auto *stack = qobject_cast<QStackedWidget *>(m_page->parentWidget()))
        stack->setCurrentWidget(m_page);
    page_module->open_snapshot(path);
}
