#pragma once

#include "TavoServerProcess.h"
#include "platform/dbx/DBXConnection.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>
#include <memory>

namespace tavo::test {

// tavo-echo-server started for one test, with the file it records calls into.
class EchoServer
{
public:
    bool start();
    quint16 port() const { return m_process.port(); }
    // A new connection (a new session on the server), opened and authenticated.
    std::unique_ptr<TDBXConnection> connect() const;
    // The calls recorded since the last take, oldest first, and forgets them.
    QList<QJsonObject> takeCalls();

private:
    TavoServerProcess m_process;
    QTemporaryDir m_dir;
    QString m_log;
};

// A recorded value as the echo server writes it.
QJsonObject recorded(int pos, const char *dir, const char *kind, const QJsonValue &value);

} // namespace tavo::test
