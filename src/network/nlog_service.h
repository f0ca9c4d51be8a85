#pragma once

#include "network/http_service.h"

// The nLog intake: POST /nLog and POST /print deliver a script's output, GET /VYKDo.lua answers
// a stub. Lives in the nLog server's worker thread; its signals leave from there.
class NLogService : public HttpService
{
    Q_OBJECT

public:
    // A post may carry a large table dump, but not more than this.
    static constexpr qsizetype MAX_BODY_BYTES = 4 * 1024 * 1024;

    explicit NLogService(QObject *parent = nullptr);

Q_SIGNALS:
    void log_received(const QString &text);
    void print_received(const QString &text);

protected:
    void handle(HttpConnection &connection) override;
};
