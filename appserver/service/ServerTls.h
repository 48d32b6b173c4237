#pragma once

#include <QDeadlineTimer>
#include <QSslConfiguration>
#include <QString>
#include <optional>

class QSslSocket;

namespace tavo::server {

// The server's TLS settings from a certificate chain and its private key, both PEM (the key
// not protected by a pass phrase), checked to belong together. None, with the reason in
// `error`, when TLS is not available or the files cannot serve.
std::optional<QSslConfiguration> loadServerTls(const QString &certFile, const QString &keyFile,
                                               QString *error);

enum class TlsStart {
    Encrypted,
    PlainPeer, // the peer spoke the protocol without TLS: it may be told so in clear
    Silent,    // the peer sent nothing before leaving or the deadline (a port probe)
    Failed,    // the handshake failed or did not end in time (`error` says why)
};

// Turns an accepted connection into a TLS one before anything else is read from it: the
// handshake must end by `deadline`.
TlsStart startServerTls(QSslSocket &socket, const QSslConfiguration &tls,
                        const QDeadlineTimer &deadline, QString *error);

} // namespace tavo::server
