#pragma once

#include "service/MethodCall.h"
#include "service/ServerConfig.h"
#include "shared/wire/Messages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

namespace tavo::server {

struct SessionReply
{
    QByteArray payload; // the JSON answer
    bool close = false; // close the connection after sending it
};

// The protocol of one client connection, apart from its socket: connect first, with the
// right access code; then prepare, execute and close of server-method commands.
class Session
{
public:
    Session(const ServerConfig &config, QString peerAddress);

    SessionReply handleFrame(QByteArrayView payload);
    bool authenticated() const { return m_authenticated; }

private:
    SessionReply connect(const Request &request);
    SessionReply prepare(const Request &request);
    SessionReply execute(Request &request);
    SessionReply closeHandle(const Request &request);

    const ServerConfig &m_config;
    SessionContext m_context;
    bool m_authenticated = false;
    QHash<qint64, const MethodInfo *> m_handles;
    qint64 m_nextHandle = 1;
};

SessionReply errorReply(const QString &message, bool close);

} // namespace tavo::server
