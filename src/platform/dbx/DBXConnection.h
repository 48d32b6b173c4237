#pragma once

#include "DBXValue.h"
#include "shared/wire/Messages.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <memory>
#include <utility>

class QTcpSocket;

namespace tavo {

class TDBXConnection;

struct TDBXParameter
{
    QString Name;
    ValueKind DataType = ValueKind::String;
    ParamDirection ParameterDirection = ParamDirection::In;
    TDBXValue Value;
};

// How a connection's commands travel.
enum class CallStyle {
    // A command whose parameters the caller declares is prepared by the server together
    // with its first execute, and released without waiting for an answer: one round trip
    // per call.
    Combined,
    // Prepare, execute and release each wait for their own answer (what any server of the
    // protocol answers; the parameters always come from the server).
    Stepwise,
};

// A server-method command: text "Class.Method"; Prepare asks the server for the parameter
// list and a handle; ExecuteUpdate sends the values and brings back the outputs.
class TDBXCommand
{
public:
    explicit TDBXCommand(TDBXConnection *connection);
    TDBXCommand(const TDBXCommand &) = delete;
    TDBXCommand &operator=(const TDBXCommand &) = delete;
    ~TDBXCommand(); // tells the server to release the handle, ignoring any error

    QString CommandType;
    QString Text;

    void Prepare();
    // With the parameters the caller knows the method by. On a Combined connection the
    // server prepares the command with the first ExecuteUpdate, which then raises what a
    // refused prepare raises, and runs nothing; on a Stepwise one this is Prepare().
    void Prepare(const QList<ParamInfo> &declared);
    bool IsPrepared() const { return m_handle != 0 || m_prepareWithExecute; }
    int ParameterCount() const { return int(m_params.size()); }
    TDBXParameter &Parameter(int position); // throws EDBXError when out of range
    void ExecuteUpdate();
    // ExecuteUpdate in two halves, for a call whose answer is taken later: the values go
    // now; FinishExecute reads the answer and raises what ExecuteUpdate would have.
    void BeginExecute();
    void FinishExecute();

private:
    void setParameters(const QList<ParamInfo> &params);

    TDBXConnection *m_connection;
    qint64 m_handle = 0;
    bool m_prepareWithExecute = false; // the next execute prepares the command too
    quint64 m_session = 0;             // the connection's session the handle belongs to
    std::vector<std::unique_ptr<TDBXParameter>> m_params;
};

// TLS towards the server: off unless asked for. The server's certificate must chain to one
// in `caFile` (PEM; empty: the system's trusted authorities) and name the host connected to.
struct TlsSettings
{
    bool enabled = false;
    QString caFile;
};

struct ConnectTimeouts
{
    int connectMs = 5000; // TCP connect and the server's answer to connect
    int readMs = 60000;   // any one answer of the server
};

// The low-level connection: one TCP connection to the application server, one request
// and one response at a time, blocking the calling thread with time-outs of its own.
class TDBXConnection
{
public:
    TDBXConnection();
    TDBXConnection(const TDBXConnection &) = delete;
    TDBXConnection &operator=(const TDBXConnection &) = delete;
    ~TDBXConnection();

    // Connects (with TLS when asked: the handshake within the connect time-out) and sends
    // the connection parameters; throws EDBXError.
    void open(const QString &host, quint16 port, const QList<std::pair<QString, QString>> &params,
              const ConnectTimeouts &timeouts, const TlsSettings &tls = {});
    void close();
    bool isOpen() const;
    // Whether the server has gone since the last answer. The server speaks only when asked,
    // so a connection that has become readable between calls has been closed by the peer
    // (or carries garbage): either way it is closed here and no longer open. While an answer
    // is owed, what the socket holds is that answer.
    bool peerHasClosed();
    // Counts the successful opens: a command prepared in an earlier session has a handle
    // that means nothing to the server of this one.
    quint64 session() const { return m_session; }

    TDBXCommand *CreateCommand(); // owned by the caller
    CallStyle callStyle() const { return m_style; }
    void setCallStyle(CallStyle style) { m_style = style; }

    // One exchange; an error answer raises EDBXError with the server's message unchanged.
    Response call(const Request &request);
    // One exchange whose error answer comes back as it is; a broken connection or an answer
    // that is no valid response still raises EDBXError.
    Response exchange(const Request &request);
    // An exchange in two halves, for an answer that the server works out while the caller
    // does something else: the request goes now, its answer is taken by finishExchange.
    // Until then no other exchange may begin.
    void beginExchange(const Request &request);
    // Whether the whole answer has come (or the connection has failed: finishExchange then
    // says why); false when `deadline` passes first.
    bool answerArrived(const QDeadlineTimer &deadline);
    Response finishExchange();
    bool owesAnswer() const { return m_owed; }
    // Queues a request that has no answer (see expectsAnswer); it leaves with the next
    // request, in the same write, so that no relay holding small packets back makes that
    // one wait. Dropped when the connection closes first (the session's end frees what it
    // would have freed).
    void post(const Request &request);
    // Exchanges waited for (each one round trip), and every message sent (or posted).
    quint64 roundTrips() const { return m_roundTrips; }
    quint64 messagesSent() const { return m_messages; }
    const ConnectTimeouts &timeouts() const { return m_timeouts; }
    void setTimeouts(const ConnectTimeouts &timeouts) { m_timeouts = timeouts; }

private:
    void connectSocket(const QString &host, quint16 port, const TlsSettings &tls);
    void send(const Request &request);
    QByteArray readFrame(int timeoutMs);
    // Reads what the socket has, up to `size` bytes in `into`, or waits for more.
    void readInto(QByteArray &into, qsizetype size, const QDeadlineTimer &deadline, int timeoutMs);
    void fail(const QString &message);

    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_buffer;
    QByteArray m_posted; // frames of requests without answer, not yet written
    ConnectTimeouts m_timeouts;
    CallStyle m_style = CallStyle::Combined;
    quint64 m_roundTrips = 0;
    quint64 m_messages = 0;
    quint64 m_session = 0;
    bool m_owed = false; // a request begun whose answer is not yet taken
};

// The text of a call made on a connection that was lost before the call.
QString connectionLostText();

} // namespace tavo
