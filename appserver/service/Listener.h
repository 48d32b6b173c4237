#pragma once

#include "service/ServerConfig.h"

#include <QAtomicInt>
#include <QTcpServer>

namespace tavo::server {

// Accepts connections and serves each in a thread of its own, up to the configured number
// of sessions; a connection beyond that gets an error answer and is closed.
class Listener : public QTcpServer
{
    Q_OBJECT
public:
    explicit Listener(const ServerConfig &config, QObject *parent = nullptr);
    ~Listener() override;
    int activeSessions() const { return m_active.loadRelaxed(); }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    const ServerConfig &m_config;
    QAtomicInt m_active{0};
};

} // namespace tavo::server
