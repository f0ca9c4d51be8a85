#pragma once

#include "core/outline/code_symbol.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QThreadPool>

#include <optional>

// Runs the Lua outline parser on a thread of its own so a long document never holds up the
// editor. One parse runs at a time; text handed in meanwhile waits, and only the newest waiting
// text is parsed next. Results arrive on the owner's thread through `parsed`.
class BackgroundOutline : public QObject
{
    Q_OBJECT

public:
    explicit BackgroundOutline(QObject *parent = nullptr);
    ~BackgroundOutline() override;

    // UTF-8 text, as the editor holds it.
    void parse(const QByteArray &text);
    bool is_busy() const { return m_running || m_waiting.has_value(); }

Q_SIGNALS:
    void parsed(const QList<CodeSymbol> &symbols);

private:
    void start(const QByteArray &text);
    void finished(const QList<CodeSymbol> &symbols);

    QThreadPool m_pool;
    bool m_running = false;
    std::optional<QByteArray> m_waiting;
};
