#pragma once

#include "DBXConnection.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace tavo {

// The connection component: a parameter list of Name=Value lines, a before-connect event
// that may rebuild it, and the low-level connection while open.
class TSQLConnection
{
public:
    QString ConnectionName;
    QString DriverName;
    bool KeepConnection = true;
    bool LoginPrompt = false;
    QStringList Params;
    std::function<void(TSQLConnection &)> BeforeConnect;
    ConnectTimeouts Timeouts;
    TlsSettings Tls; // kept apart from Params, which all go to the server

    // Runs BeforeConnect, then connects with HostName, port and every parameter; throws.
    // Opening again after a close reuses the same low-level connection object, so that a
    // proxy still holding it never holds a dangling pointer.
    void Open();
    void Close();
    bool Connected() const { return m_connection && m_connection->isOpen(); }
    // Connected, and the server has not closed its end since the last answer.
    bool StillConnected() { return Connected() && !m_connection->peerHasClosed(); }
    // The low-level connection of the open connection; null while closed.
    TDBXConnection *DBXConnection() const { return Connected() ? m_connection.get() : nullptr; }

    QString paramValue(const QString &name) const; // case-insensitive; empty when absent

private:
    std::unique_ptr<TDBXConnection> m_connection;
};

} // namespace tavo
