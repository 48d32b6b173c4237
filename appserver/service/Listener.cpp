/*
 * Starts one SessionThread per accepted socket, handing it the configuration, the shared guards
 * and its admission ticket, and flushes the access log on a timer.
 */
#include "Listener.h"

#include "service/SessionThread.h"

namespace tavo::server {

Listener::Listener(const ServerConfig &config, QObject *parent)
    : QTcpServer(parent), m_config(config), m_guards(std::make_shared<ServerGuards>(config))
{
    setMaxPendingConnections(m_config.maxSessions + m_config.maxPending);
    // The log is flushed at a quarter of the throttle interval but at most once a second: 8000 ms
    // gives 2000, 2000 ms gives 1000.
    m_logTimer.setInterval(qMax(1000, m_config.authLogIntervalMs / 4));
    connect(&m_logTimer, &QTimer::timeout, this, [this]() { m_guards->access.flushLog(); });
    m_logTimer.start();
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
    const quint64 ticket = m_guards->admission.admit(socketDescriptor);
    auto *thread = new SessionThread(socketDescriptor, m_config, m_guards, ticket, this);
    // The thread deletes itself once finished; until then it is a child of the listener, which is
    // how the destructor finds it.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace tavo::server
