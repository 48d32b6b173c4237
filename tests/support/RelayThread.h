#pragma once

#include <QTcpServer>
#include <QThread>
#include <functional>

namespace tavo::test {

// A loopback listener with a thread of its own, for the relays the tests put between the
// client and a server: the client blocks its thread during a call, so the relay cannot
// share it. `accept` runs on that thread for each new connection, with the server.
class RelayThread
{
public:
    explicit RelayThread(std::function<void(QTcpServer &)> accept);
    ~RelayThread(); // closes the listener and every connection it accepted
    RelayThread(const RelayThread &) = delete;
    RelayThread &operator=(const RelayThread &) = delete;

    quint16 port() const { return m_port; }

private:
    QThread m_thread;
    QObject *m_context = nullptr;   // lives on m_thread; work is queued to it
    QTcpServer *m_server = nullptr; // lives on m_thread
    quint16 m_port = 0;
};

} // namespace tavo::test
