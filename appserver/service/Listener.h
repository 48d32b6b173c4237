#pragma once

#include "service/ServerConfig.h"
#include "service/ServerGuards.h"

#include <QTcpServer>
#include <QTimer>
#include <memory>

namespace tavo::server {

// Accepts connections and serves each in a thread of its own. Authenticated sessions and
// connections still to authenticate have separate limits (see Admission); the shared guards
// live here, for as long as any session thread.
class Listener : public QTcpServer
{
    Q_OBJECT
public:
    explicit Listener(const ServerConfig &config, QObject *parent = nullptr);
    ~Listener() override;
    int activeSessions() const { return m_guards->admission.sessions(); }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    const ServerConfig &m_config;
    std::shared_ptr<ServerGuards> m_guards; // shared with the session threads, which may
                                            // outlive the listener at shutdown
    QTimer m_logTimer;
};

} // namespace tavo::server
