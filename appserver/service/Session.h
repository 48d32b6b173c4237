#pragma once

#include "service/MethodCall.h"
#include "service/ServerConfig.h"
#include "shared/wire/Messages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

namespace tavo {
class MemoryAllowance;
}

namespace tavo::server {

struct ServerGuards;

struct SessionReply
{
    QByteArray frame;   // the JSON answer, framed for the socket
    bool close = false; // close the connection after sending it
    bool answer = true; // false: nothing is sent (a close the client does not wait for)
};

// The protocol of one client connection, apart from its socket: connect first, with the
// right access code; then prepare, execute and close of server-method commands.
class Session
{
public:
    // Without guards (a session fed frames directly) the access code is checked alone.
    Session(const ServerConfig &config, QString peerAddress, ServerGuards *guards = nullptr,
            quint64 ticket = 0);

    // `allowance` bounds what decoding the frame may take from the server's budget.
    SessionReply handleFrame(QByteArrayView payload, MemoryAllowance *allowance = nullptr);
    bool authenticated() const { return m_authenticated; }
    SessionContext &context() { return m_context; }
    quint64 calls() const { return m_calls; } // server methods executed, failed ones too

private:
    SessionReply connect(const Request &request);
    SessionReply prepare(const Request &request);
    SessionReply execute(Request &request);
    SessionReply prepareAndExecute(Request &request);
    SessionReply closeHandle(const Request &request);

    // A new handle for `text`, or the refusal's text (the handle stays 0).
    QString newHandle(const QString &text, qint64 *handle, const MethodInfo **method);
    // Runs the method on `values` and answers with its outputs or its error; `handle`, of
    // a command prepared in the same exchange, goes with the answer either way.
    SessionReply run(const MethodInfo &method, QList<WireValue> &values, qint64 handle);

    SessionReply dispatch(Request &request);
    // The error answer to a method call, and its line in the operator's log.
    SessionReply callFailed(const MethodInfo &method, const QString &error, qint64 elapsedMs,
                            qint64 handle);

    const ServerConfig &m_config;
    ServerGuards *m_guards;
    quint64 m_ticket;
    SessionContext m_context;
    bool m_authenticated = false;
    QHash<qint64, const MethodInfo *> m_handles;
    qint64 m_nextHandle = 1;
    quint64 m_calls = 0;
};

SessionReply errorReply(const QString &message, bool close);

} // namespace tavo::server
