#include "RelayThread.h"

namespace tavo::test {

RelayThread::RelayThread(std::function<void(QTcpServer &)> accept)
{
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_context,
        [this, accept = std::move(accept)] {
            m_server = new QTcpServer;
            QObject::connect(m_server, &QTcpServer::newConnection, m_server,
                             [this, accept] { accept(*m_server); });
            m_server->listen(QHostAddress::LocalHost, 0);
            m_port = m_server->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

RelayThread::~RelayThread()
{
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            delete m_server; // the accepted sockets are its children
            delete m_context;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

} // namespace tavo::test
