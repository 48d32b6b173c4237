#include "Listener.h"

#include "service/SessionThread.h"

namespace tavo::server {

Listener::Listener(const ServerConfig &config, QObject *parent)
    : QTcpServer(parent), m_config(config)
{
    setMaxPendingConnections(m_config.maxSessions);
}

Listener::~Listener()
{
    close();
    // Session threads end when their peers leave or go idle; wait for those still running.
    const auto threads = findChildren<SessionThread *>();
    for (SessionThread *t : threads)
        t->wait(2000);
}

void Listener::incomingConnection(qintptr socketDescriptor)
{
    if (m_active.loadRelaxed() >= m_config.maxSessions) {
        refuseConnection(socketDescriptor, QStringLiteral("Servidor ocupado: conexões demais"));
        return;
    }
    m_active.ref();
    auto *thread = new SessionThread(socketDescriptor, m_config, this);
    connect(thread, &QThread::finished, this, [this, thread]() {
        m_active.deref();
        thread->deleteLater();
    });
    thread->start();
}

} // namespace tavo::server
