#include "SessionThread.h"

#include "service/ProxyHandshake.h"
#include "service/ServerGuards.h"
#include "service/ServerLog.h"
#include "service/ServerTls.h"
#include "service/Session.h"
#include "shared/wire/Frame.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSslSocket>
#include <QTcpSocket>
#include <cerrno>
#include <memory>
#include <new>
#include <sys/socket.h>

namespace tavo::server {

namespace {

// What a frame reserves of the budget, as a multiple of its payload: measured, a frame of
// one large text takes 4 times its size and a few KiB while it is decoded (the payload, the
// parser's copy, the document's, the UTF-16 text).
constexpr qint64 kDecodeReserve = 5;

// What Qt may hold of a connection's bytes beyond the frame being read.
constexpr qint64 kSocketReadBuffer = 1024 * 1024;

bool writeAll(QTcpSocket &socket, const QByteArray &frame, int timeoutMs)
{
    if (socket.write(frame) != frame.size())
        return false;
    QDeadlineTimer deadline(timeoutMs);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() ||
            !socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    return true;
}

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(qMax<qint64>(1, deadline.remainingTime()));
}

// One connection's reading loop and its limits.
class Connection
{
public:
    Connection(QTcpSocket &socket, const QString &peer, const ServerConfig &config,
               ServerGuards &guards, quint64 ticket, const QDeadlineTimer &authDeadline)
        : m_socket(socket), m_config(config), m_guards(guards),
          m_session(config, peer, &guards, ticket), m_authDeadline(authDeadline)
    {
        // A long request (a free query) stops when its client has gone: an orderly close
        // reads as end of file, a reset as an error.
        const int fd = int(socket.socketDescriptor());
        m_session.context().setPeerGone([fd]() {
            char byte;
            const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        });
    }

    void serve();
    bool authenticated() const { return m_session.authenticated(); }
    quint64 calls() const { return m_session.calls(); }

private:
    bool refuse(const QString &message)
    {
        writeAll(m_socket, errorReply(message, true).frame, qMin(m_config.frameTimeoutMs, 1000));
        return false;
    }
    bool reserveFor(qsizetype payloadLength);
    // `payloadLength`: the frame's, once its header is in; 0 before.
    bool readMore(qsizetype payloadLength);

    QTcpSocket &m_socket;
    const ServerConfig &m_config;
    ServerGuards &m_guards;
    Session m_session;
    QDeadlineTimer m_authDeadline;
    QDeadlineTimer m_frameDeadline;               // set when a frame begins to arrive
    QByteArray m_buffer;                          // the frame being read, never more
    std::unique_ptr<MemoryAllowance> m_allowance; // for the frame being read
};

// The frame's bytes and its decoding draw on the server's budget from the moment its length
// is known; a frame that does not get room within the frame time-out is refused.
bool Connection::reserveFor(qsizetype payloadLength)
{
    // A frame of large texts needs no more, so once it gets its reservation it is decoded
    // whole. A frame of many small values needs more and may then be refused, never waited
    // for.
    const qint64 upFront = kDecodeReserve * qint64(payloadLength);
    // Waiting for room is bounded by the frame time-out, and before connect by the
    // authentication deadline too: a desk's connect waits its turn behind large frames.
    QDeadlineTimer until = m_frameDeadline;
    if (!m_session.authenticated() && m_authDeadline < until)
        until = m_authDeadline;
    const int waitMs = remainingMs(until);
    if (!m_guards.frameMemory.take(upFront, waitMs))
        return refuse(QStringLiteral("Servidor ocupado: sem memória livre para uma mensagem de "
                                     "%1 bytes; tente de novo")
                          .arg(payloadLength));
    m_allowance = std::make_unique<MemoryAllowance>(&m_guards.frameMemory, upFront);
    m_allowance->charge(qint64(payloadLength));
    m_buffer.reserve(kFrameHeaderSize + payloadLength);
    return true;
}

// Reads what belongs to the current frame (its header, then its payload), waiting as long
// as the phase allows: until the authentication deadline before connect, within the frame
// time-out once a frame has begun, up to the idle time-out between frames.
bool Connection::readMore(qsizetype payloadLength)
{
    const qsizetype wanted = kFrameHeaderSize + payloadLength - m_buffer.size();
    if (m_socket.bytesAvailable() == 0) {
        QDeadlineTimer wait(m_config.idleTimeoutMs);
        if (!m_buffer.isEmpty())
            wait = m_frameDeadline;
        if (!m_session.authenticated() && m_authDeadline < wait)
            wait = m_authDeadline;
        if (wait.hasExpired() || !m_socket.waitForReadyRead(remainingMs(wait)))
            return false;
    }
    if (m_buffer.isEmpty())
        m_frameDeadline.setRemainingTime(m_config.frameTimeoutMs);
    m_buffer.append(m_socket.read(wanted));
    return true;
}

void Connection::serve()
{
    for (;;) {
        const qsizetype cap =
            m_session.authenticated() ? m_config.maxFrame : m_config.maxPreLoginFrame;
        const FrameParse f = parseFrame(m_buffer, cap);
        if (f.status == FrameParse::BadRequest) {
            refuse(f.error);
            return;
        }
        if (f.status == FrameParse::Ok) {
            if (!m_allowance && !reserveFor(f.payload.size()))
                return;
            const bool wasAuthenticated = m_session.authenticated();
            const SessionReply reply = m_session.handleFrame(f.payload, m_allowance.get());
            if (!wasAuthenticated && m_session.authenticated())
                qCInfo(lcSession).noquote()
                    << QStringLiteral("sessão iniciada: %1%2")
                           .arg(m_session.context().peerAddress(),
                                m_config.tls ? QStringLiteral(" (TLS)") : QString());
            m_buffer.clear();
            m_buffer.squeeze();
            m_allowance.reset();
            if (reply.answer && !writeAll(m_socket, reply.frame, m_config.frameTimeoutMs))
                return;
            if (reply.close)
                return;
            continue;
        }
        if (f.payloadLength > 0 && !m_allowance && !reserveFor(f.payloadLength))
            return;
        if (!readMore(f.payloadLength))
            return;
    }
}

} // namespace

SessionThread::SessionThread(qintptr socketDescriptor, const ServerConfig &config,
                             std::shared_ptr<ServerGuards> guards, quint64 ticket, QObject *parent)
    : QThread(parent), m_descriptor(socketDescriptor), m_config(config),
      m_guards(std::move(guards)), m_ticket(ticket)
{
}

void SessionThread::run()
{
    QElapsedTimer lifetime;
    lifetime.start();
    // With TLS the socket starts in clear and is encrypted after the accept, below.
    const std::unique_ptr<QTcpSocket> socket =
        m_config.tls ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
    if (!socket->setSocketDescriptor(m_descriptor)) {
        m_guards->admission.leave(m_ticket, false);
        return;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setReadBufferSize(kSocketReadBuffer);
    // The PROXY header and the TLS handshake count against the time a new connection gets
    // to authenticate.
    const QDeadlineTimer authDeadline(m_config.authTimeoutMs);
    // The desk's own address, from a trusted balancer's PROXY header read on the raw socket
    // before TLS: the session, its back-off and its log lines know the desk by it.
    QString refusal;
    const std::optional<QHostAddress> desk =
        connectionPeer(m_descriptor, socket->peerAddress(), m_config, authDeadline, &refusal);
    const QString peer = desk ? desk->toString() : socket->peerAddress().toString();
    if (!desk)
        logRefusal(QStringLiteral("conexão de %1 fechada: %2").arg(peer, refusal), peer);
    bool authenticated = false;
    quint64 calls = 0;
    if (desk && startTls(*socket, peer, authDeadline)) {
        Connection connection(*socket, peer, m_config, *m_guards, m_ticket, authDeadline);
        try {
            connection.serve();
        } catch (const std::bad_alloc &) {
            // The session ends; the process and the other sessions go on.
        }
        authenticated = connection.authenticated();
        calls = connection.calls();
    }
    // Leave the admission before the descriptor closes: it may shut pending ones down.
    m_guards->admission.leave(m_ticket, authenticated);
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->waitForDisconnected(1000);
    const QString seconds = QString::number(double(lifetime.elapsed()) / 1000.0, 'f', 1);
    if (authenticated)
        qCInfo(lcSession).noquote()
            << QStringLiteral("sessão encerrada: %1, duração %2 s, chamadas %3")
                   .arg(peer, seconds)
                   .arg(calls);
    else
        qCDebug(lcSession).noquote()
            << QStringLiteral("conexão encerrada sem autenticar: %1, duração %2 s")
                   .arg(peer, seconds);
}

bool SessionThread::startTls(QTcpSocket &socket, const QString &peer,
                             const QDeadlineTimer &deadline)
{
    if (!m_config.tls)
        return true;
    QString error;
    switch (startServerTls(static_cast<QSslSocket &>(socket), *m_config.tls, deadline, &error)) {
    case TlsStart::Encrypted:
        return true;
    case TlsStart::PlainPeer:
        // A desk set up without TLS learns why, in the only language it speaks.
        writeAll(socket,
                 errorReply(QStringLiteral("Este servidor aceita apenas conexões TLS"), true).frame,
                 1000);
        logRefusal(QStringLiteral("conexão sem TLS recusada: %1").arg(peer), peer);
        return false;
    case TlsStart::Silent:
        return false; // a health check or a port scan: the closing line at debug says it
    case TlsStart::Failed:
        break;
    }
    logRefusal(QStringLiteral("TLS recusado: %1: %2").arg(peer, error), peer);
    return false;
}

void SessionThread::logRefusal(const QString &line, const QString &peer)
{
    int heldBack = 0;
    if (!m_guards->tlsRefusals.admit(peer, &heldBack))
        return;
    if (heldBack > 0)
        qCInfo(lcSession).noquote()
            << QStringLiteral("%1 (e %2 outras recusas deste endereço desde a linha anterior)")
                   .arg(line)
                   .arg(heldBack);
    else
        qCInfo(lcSession).noquote() << line;
}

} // namespace tavo::server
