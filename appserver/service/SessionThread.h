#pragma once

#include "service/ServerConfig.h"

#include <QThread>
#include <memory>

class QDeadlineTimer;
class QTcpSocket;

namespace tavo::server {

struct ServerGuards;

// Serves one connection: reads frames, answers each, closes on a protocol error, on an
// idle connection, on one that does not authenticate in time or when the peer leaves.
class SessionThread : public QThread
{
    Q_OBJECT
public:
    SessionThread(qintptr socketDescriptor, const ServerConfig &config,
                  std::shared_ptr<ServerGuards> guards, quint64 ticket, QObject *parent = nullptr);

protected:
    void run() override;

private:
    // The TLS handshake when the server has TLS; false when the connection cannot go on.
    bool startTls(QTcpSocket &socket, const QString &peer, const QDeadlineTimer &deadline);
    // A refused handshake's line, at most one per address and minute.
    void logRefusal(const QString &line, const QString &peer);

    qintptr m_descriptor;
    const ServerConfig &m_config;
    std::shared_ptr<ServerGuards> m_guards;
    quint64 m_ticket;
};

} // namespace tavo::server
