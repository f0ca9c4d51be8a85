#include "ui/modules/lua_editor/background_outline.h"

#include "core/outline/lua_parser.h"

#include <QMetaObject>
#include <QString>

BackgroundOutline::BackgroundOutline(QObject *parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(1);
}

BackgroundOutline::~BackgroundOutline()
{
    // A result posted meanwhile is dropped with this object.
    m_pool.waitForDone();
}

void BackgroundOutline::parse(const QByteArray &text)
{
    if (m_running) {
        m_waiting = text;
        return;
    }
    start(text);
}

void BackgroundOutline::start(const QByteArray &text)
{
    m_running = true;
    m_pool.start([this, text] {
        const QList<CodeSymbol> symbols = LuaParser::parse(QString::fromUtf8(text));
        QMetaObject::invokeMethod(
            this, [this, symbols] { finished(symbols); }, Qt::QueuedConnection);
    });
}

void BackgroundOutline::finished(const QList<CodeSymbol> &symbols)
{
    m_running = false;
    if (m_waiting) {
        // The text changed while this one was parsed: its outline is already out of date.
        const QByteArray next = std::move(*m_waiting);
        m_waiting.reset();
        start(next);
        return;
    }
    Q_EMIT parsed(symbols);
}
