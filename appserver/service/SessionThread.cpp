#include "SessionThread.h"

#include "service/Session.h"
#include "shared/wire/Frame.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

namespace tavo::server {

namespace {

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

} // namespace

SessionThread::SessionThread(qintptr socketDescriptor, const ServerConfig &config, QObject *parent)
    : QThread(parent), m_descriptor(socketDescriptor), m_config(config)
{
}

void SessionThread::run()
{
    QTcpSocket socket;
    if (!socket.setSocketDescriptor(m_descriptor))
        return;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    Session session(m_config, socket.peerAddress().toString());
    QByteArray buffer;
    QDeadlineTimer frameDeadline; // set when a frame begins to arrive
    for (;;) {
        const FrameParse f = parseFrame(buffer, m_config.maxFrame);
        if (f.status == FrameParse::Ok) {
            const SessionReply reply = session.handleFrame(f.payload);
            buffer.remove(0, f.frameSize);
            if (!buffer.isEmpty()) // the next frame has begun
                frameDeadline.setRemainingTime(m_config.frameTimeoutMs);
            if (!writeAll(socket, encodeFrame(reply.payload), m_config.frameTimeoutMs) ||
                reply.close)
                break;
            continue;
        }
        if (f.status == FrameParse::BadRequest) {
            writeAll(socket, encodeFrame(errorReply(f.error, true).payload),
                     m_config.frameTimeoutMs);
            break;
        }
        // A started frame must arrive whole within the frame time-out, however slowly its
        // bytes trickle in; between frames the connection may stay silent up to the idle
        // time-out.
        int wait = m_config.idleTimeoutMs;
        if (!buffer.isEmpty()) {
            if (frameDeadline.hasExpired())
                break;
            wait = int(qMax<qint64>(1, frameDeadline.remainingTime()));
        }
        if (!socket.waitForReadyRead(wait))
            break;
        if (buffer.isEmpty())
            frameDeadline.setRemainingTime(m_config.frameTimeoutMs);
        buffer.append(socket.readAll());
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
}

void refuseConnection(qintptr socketDescriptor, const QString &message)
{
    QTcpSocket socket;
    if (!socket.setSocketDescriptor(socketDescriptor))
        return;
    writeAll(socket, encodeFrame(errorReply(message, true).payload), 1000);
    socket.disconnectFromHost();
}

} // namespace tavo::server
