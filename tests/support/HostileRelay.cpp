#include "HostileRelay.h"

#include "RelayThread.h"

#include "shared/wire/Frame.h"
#include "shared/wire/Messages.h"

#include <QAtomicInt>
#include <QHash>
#include <QQueue>
#include <QTcpSocket>

namespace tavo::test {

struct HostileRelay::Private
{
    quint16 targetPort = 0;
    Fault fault = Fault::Cut;
    QString trigger;
    QAtomicInt fired{0};
    std::unique_ptr<RelayThread> relay;

    struct Link
    {
        QTcpSocket *client = nullptr;
        QTcpSocket *upstream = nullptr;
        QByteArray fromClient, fromServer;
        QQueue<QString> pending;        // what each request in flight was ("" for others)
        QQueue<QString> pendingPrepare; // per answer awaited: the text prepared, or ""
        QHash<qint64, QString> handles;
        bool armed = false;  // the next answer is the triggering one
        bool silent = false; // stalled: nothing more is passed on
    };

    static QString describe(const Request &r, const Link &link)
    {
        switch (r.op) {
        case Request::Op::Connect:
            return QStringLiteral("connect");
        case Request::Op::Execute:
            return r.handle != 0 ? link.handles.value(r.handle) : r.text;
        default:
            return QString();
        }
    }

    void drop(Link *link)
    {
        link->client->abort();
        link->upstream->abort();
    }

    void onClientBytes(Link *link)
    {
        link->fromClient += link->client->readAll();
        for (;;) {
            const FrameParse f = parseFrame(link->fromClient);
            if (f.status != FrameParse::Ok || link->silent)
                return;
            const QByteArray frame = link->fromClient.left(f.frameSize);
            QString what;
            try {
                const Request r = decodeRequest(f.payload);
                what = describe(r, *link);
                // A prepare, or an execute by text, brings a handle back.
                const bool prepares =
                    r.op == Request::Op::Prepare || (r.op == Request::Op::Execute && r.handle == 0);
                if (prepares)
                    link->pendingPrepare.enqueue(r.text);
                else if (expectsAnswer(r))
                    link->pendingPrepare.enqueue(QString());
            } catch (...) {
                link->pendingPrepare.enqueue(QString());
            }
            link->fromClient.remove(0, f.frameSize);
            if (!fired.loadRelaxed() && what == trigger) {
                fired.storeRelaxed(1);
                if (fault == Fault::Cut) {
                    drop(link);
                    return;
                }
                link->armed = true;
            }
            link->upstream->write(frame);
        }
    }

    void onServerBytes(Link *link)
    {
        link->fromServer += link->upstream->readAll();
        for (;;) {
            const FrameParse f = parseFrame(link->fromServer);
            if (f.status != FrameParse::Ok || link->silent)
                return;
            QByteArray frame = link->fromServer.left(f.frameSize);
            const QString prepared =
                link->pendingPrepare.isEmpty() ? QString() : link->pendingPrepare.dequeue();
            if (!prepared.isEmpty()) {
                try {
                    const Response r = decodeResponse(f.payload);
                    if (r.handle != 0)
                        link->handles.insert(r.handle, prepared);
                } catch (...) {
                }
            }
            link->fromServer.remove(0, f.frameSize);
            if (link->armed) {
                link->armed = false;
                switch (fault) {
                case Fault::Truncate:
                    link->client->write(
                        frame.left(kFrameHeaderSize + (frame.size() - kFrameHeaderSize) / 2));
                    link->client->flush();
                    drop(link);
                    return;
                case Fault::Corrupt:
                    for (qsizetype i = kFrameHeaderSize; i < frame.size(); i += 3)
                        frame[i] = char(frame[i] ^ 0x5A);
                    break;
                case Fault::Garbage:
                    frame = QByteArrayLiteral("HTTP/1.1 502 Bad Gateway\r\n\r\n");
                    break;
                case Fault::Stall:
                    link->silent = true;
                    return;
                case Fault::Cut:
                    break;
                }
            }
            link->client->write(frame);
        }
    }

    void accept(QTcpServer &server)
    {
        while (QTcpSocket *client = server.nextPendingConnection()) {
            auto *link = new Link;
            link->client = client;
            link->upstream = new QTcpSocket(client);
            QObject::connect(client, &QObject::destroyed, [link] { delete link; });
            QObject::connect(client, &QTcpSocket::readyRead, client,
                             [this, link] { onClientBytes(link); });
            QObject::connect(link->upstream, &QTcpSocket::readyRead, client,
                             [this, link] { onServerBytes(link); });
            QObject::connect(client, &QTcpSocket::disconnected, client, [link] {
                link->upstream->abort();
                link->client->deleteLater();
            });
            QObject::connect(link->upstream, &QTcpSocket::disconnected, client, [link] {
                if (!link->silent)
                    link->client->disconnectFromHost();
            });
            link->upstream->connectToHost(QStringLiteral("127.0.0.1"), targetPort);
            link->upstream->waitForConnected(3000);
        }
    }
};

HostileRelay::HostileRelay(quint16 targetPort, Fault fault, const QString &trigger)
    : d(std::make_unique<Private>())
{
    d->targetPort = targetPort;
    d->fault = fault;
    d->trigger = trigger;
    d->relay = std::make_unique<RelayThread>([this](QTcpServer &server) { d->accept(server); });
}

HostileRelay::~HostileRelay()
{
    d->relay.reset(); // stops its thread before the state it uses goes
}

quint16 HostileRelay::port() const
{
    return d->relay->port();
}
bool HostileRelay::triggered() const
{
    return d->fired.loadRelaxed() != 0;
}

} // namespace tavo::test
