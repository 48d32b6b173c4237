#include "WireRelay.h"

#include "RelayThread.h"

#include "shared/wire/Frame.h"
#include "shared/wire/Messages.h"

#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QQueue>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <thread>

namespace tavo::test {

namespace {

// Splits a byte stream into frames and hands each payload to `onFrame`.
class FrameReader
{
public:
    template <typename F> void feed(const QByteArray &bytes, F onFrame)
    {
        m_buffer += bytes;
        for (;;) {
            const FrameParse p = parseFrame(m_buffer);
            if (p.status != FrameParse::Ok)
                return;
            onFrame(p.payload.toByteArray());
            m_buffer.remove(0, p.frameSize);
        }
    }

private:
    QByteArray m_buffer;
};

} // namespace

struct WireRelay::Private
{
    quint16 targetPort = 0;
    int delayMs = 0;
    bool record = true;
    std::unique_ptr<RelayThread> relay;

    mutable QMutex mutex;
    QStringList executed;
    QList<QVariantList> executedValues;
    QByteArray seen;

    // Out now, not when the event loop next looks at the socket; a socket still connecting
    // sends what it holds once connected.
    static void sendNow(QTcpSocket *socket)
    {
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->flush();
    }

    void forward(QTcpSocket *from, QTcpSocket *to)
    {
        const QByteArray bytes = from->readAll();
        if (record) {
            QMutexLocker lock(&mutex);
            seen += bytes;
        }
        if (delayMs <= 0) {
            to->write(bytes);
            sendNow(to);
            return;
        }
        // Held back the full delay from the moment the bytes were read, to the microsecond:
        // the timer (of whole milliseconds, and late by a fraction of one as it may be) wakes
        // the thread a millisecond early, the rest is slept but for the last 150 us (a sleep
        // overshoots by about that much), and those are waited out awake.
        using Clock = std::chrono::steady_clock;
        const auto due = Clock::now() + std::chrono::milliseconds(delayMs);
        QPointer<QTcpSocket> target(to);
        QTimer::singleShot(delayMs - 1, Qt::PreciseTimer, to, [target, bytes, due] {
            std::this_thread::sleep_until(due - std::chrono::microseconds(150));
            while (Clock::now() < due) {
            }
            if (target) {
                target->write(bytes);
                sendNow(target);
            }
        });
    }

    void accept(QTcpServer &server)
    {
        while (QTcpSocket *client = server.nextPendingConnection()) {
            // Small frames go out as they are written, as the desk's and the server's do.
            client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            auto *upstream = new QTcpSocket(client);
            QObject::connect(upstream, &QTcpSocket::connected, upstream, [upstream] {
                upstream->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            });
            auto requests = std::make_shared<FrameReader>();
            auto responses = std::make_shared<FrameReader>();
            // One response per request that expects one, in order: the texts of pending
            // prepares and the handles of pending executes wait here for their answers.
            auto pending = std::make_shared<QQueue<Request>>();
            auto handles = std::make_shared<QHash<qint64, QString>>();

            QObject::connect(client, &QTcpSocket::readyRead, client, [=, this] {
                if (!record) {
                    forward(client, upstream);
                    return;
                }
                const QByteArray peek = client->peek(client->bytesAvailable());
                requests->feed(peek, [&](const QByteArray &payload) {
                    try {
                        const Request req = decodeRequest(payload);
                        if (expectsAnswer(req))
                            pending->enqueue(req);
                    } catch (...) {
                        pending->enqueue(Request{});
                    }
                });
                forward(client, upstream);
            });
            QObject::connect(upstream, &QTcpSocket::readyRead, client, [=, this] {
                if (!record) {
                    forward(upstream, client);
                    return;
                }
                const QByteArray peek = upstream->peek(upstream->bytesAvailable());
                responses->feed(peek, [&](const QByteArray &payload) {
                    if (pending->isEmpty())
                        return;
                    const Request req = pending->dequeue();
                    Response resp;
                    try {
                        resp = decodeResponse(payload);
                    } catch (...) {
                        return;
                    }
                    if (req.op == Request::Op::Prepare && resp.ok) {
                        handles->insert(resp.handle, req.text);
                    } else if (req.op == Request::Op::Execute) {
                        // An execute by text prepares first: refused, nothing ran.
                        const bool byText = req.handle == 0 && !req.text.isEmpty();
                        if (byText && resp.handle == 0 && !resp.ok)
                            return;
                        if (byText)
                            handles->insert(resp.handle, req.text);
                        QVariantList values;
                        for (const WireValue &v : req.values)
                            values << v.data;
                        QMutexLocker lock(&mutex);
                        executed << handles->value(req.handle, req.text);
                        executedValues << values;
                    }
                });
                forward(upstream, client);
            });
            QObject::connect(client, &QTcpSocket::disconnected, client, [client, upstream] {
                upstream->disconnectFromHost();
                client->deleteLater();
            });
            QObject::connect(upstream, &QTcpSocket::disconnected, client,
                             [client] { client->disconnectFromHost(); });
            upstream->connectToHost(QStringLiteral("127.0.0.1"), targetPort);
        }
    }
};

WireRelay::WireRelay(quint16 targetPort, int delayMsEachWay, bool record)
    : d(std::make_unique<Private>())
{
    d->record = record;
    d->targetPort = targetPort;
    d->delayMs = delayMsEachWay;
    d->relay = std::make_unique<RelayThread>([this](QTcpServer &server) { d->accept(server); });
}

WireRelay::~WireRelay()
{
    d->relay.reset(); // stops its thread before the state it writes to goes
}

quint16 WireRelay::port() const
{
    return d->relay->port();
}

QStringList WireRelay::executed() const
{
    QMutexLocker lock(&d->mutex);
    return d->executed;
}

QList<QVariantList> WireRelay::executedValues() const
{
    QMutexLocker lock(&d->mutex);
    return d->executedValues;
}

QByteArray WireRelay::bytesSeen() const
{
    QMutexLocker lock(&d->mutex);
    return d->seen;
}

void WireRelay::clear()
{
    QMutexLocker lock(&d->mutex);
    d->seen.clear();
    d->executed.clear();
    d->executedValues.clear();
}

} // namespace tavo::test
