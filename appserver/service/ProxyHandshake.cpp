/*
 * Works out whom a new connection is served for by reading the PROXY header from its raw socket
 * before the session starts. After each read it asks parseProxyHeader how many bytes the header
 * needs at least, and it receives only up to that count, so no byte of the session is taken off
 * the socket. Peers that trustedProxies does not trust are answered at once, and nothing is read
 * from them.
 */
#include "ProxyHandshake.h"

#include "service/ProxyHeader.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace tavo::server {

std::optional<QHostAddress> connectionPeer(qintptr descriptor, const QHostAddress &socketPeer,
                                           const ServerConfig &config,
                                           const QDeadlineTimer &deadline, QString *refusal)
{
    const QHostAddress peer = plainAddress(socketPeer);
    if (!config.trustedProxies.trusts(peer))
        return peer;
    const int fd = int(descriptor);
    QByteArray header;
    for (;;) {
        const ProxyHeader h = parseProxyHeader(header, config.maxPreLoginFrame);
        if (h.status == ProxyHeader::Status::Ok)
            return h.source.isNull() ? peer : plainAddress(h.source);
        if (h.status == ProxyHeader::Status::Bad) {
            *refusal = h.error;
            return std::nullopt;
        }
        // Read no further than the header surely goes: the session's bytes stay queued.
        pollfd wait{fd, POLLIN, 0};
        // The wait is whatever the deadline has left, clamped at zero; a poll that times out ends
        // the connection with a refusal.
        const int ready = ::poll(&wait, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            *refusal =
                QStringLiteral("sem cabeçalho PROXY em %1 s").arg(config.authTimeoutMs / 1000.0);
            return std::nullopt;
        }
        const qsizetype had = header.size();
        // Growing the buffer only to h.size bounds each recv. For v1 that is one byte past what is
        // held, so reading stops exactly at the line's LF.
        header.resize(h.size);
        const ssize_t n = ready < 0 ? -1 : ::recv(fd, header.data() + had, size_t(h.size - had), 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            header.resize(had);
            continue;
        }
        if (n <= 0) {
            *refusal = had == 0 ? QStringLiteral("sem cabeçalho PROXY: a conexão terminou antes")
                                : QStringLiteral("cabeçalho PROXY incompleto: a conexão terminou");
            return std::nullopt;
        }
        header.resize(had + qsizetype(n));
    }
}

} // namespace tavo::server
