#pragma once

#include "network/http_service.h"

#include <QStringList>

// The single-instance service: GET /active, GET /ping, POST /openFiles on 127.0.0.1, answered
// only to programs that run as the service's user; others get 403.
class SingletonService : public HttpService
{
    Q_OBJECT

public:
    explicit SingletonService(uint user, QObject *parent = nullptr);

    // Binds 127.0.0.1:port; on failure error_text() tells why.
    bool listen(int port);

Q_SIGNALS:
    void activate_requested();
    void open_files_requested(const QStringList &paths);

protected:
    void handle(HttpConnection &connection) override;

private:
    uint m_user;
};
