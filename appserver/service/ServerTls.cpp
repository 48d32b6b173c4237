#include "ServerTls.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

namespace tavo::server {

namespace {

// A TLS connection begins with a handshake record; a frame of the protocol in clear begins
// with the high byte of its length, far below it.
constexpr char kTlsHandshakeRecord = 0x16;

std::optional<QByteArray> readFile(const QString &path, const QString &what, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("não foi possível ler %1 %2: %3").arg(what, path, f.errorString());
        return std::nullopt;
    }
    return f.readAll();
}

QSslKey privateKeyFrom(const QByteArray &pem)
{
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    return QSslKey();
}

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(qMax<qint64>(1, deadline.remainingTime()));
}

// Keeps the descriptor of the connection it accepts, for a socket of the caller's kind.
class DescriptorServer : public QTcpServer
{
public:
    qintptr descriptor = -1;

protected:
    void incomingConnection(qintptr socketDescriptor) override { descriptor = socketDescriptor; }
};

// Whether the key goes with the certificate: the TLS library checks it when a server
// handshake is set up, so one is set up on a loopback connection of our own, before any
// desk finds out.
bool keyFitsCertificate(const QSslConfiguration &tls, QString *error)
{
    DescriptorServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return true; // no loopback to try on: the first handshake will tell
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, probe.serverPort());
    if (!probe.waitForNewConnection(2000) || probe.descriptor < 0)
        return true;
    QSslSocket server;
    if (!server.setSocketDescriptor(probe.descriptor))
        return true;
    server.setSslConfiguration(tls);
    server.startServerEncryption();
    if (server.error() == QAbstractSocket::UnknownSocketError)
        return true;
    *error = server.errorString();
    return false;
}

} // namespace

std::optional<QSslConfiguration> loadServerTls(const QString &certFile, const QString &keyFile,
                                               QString *error)
{
    if (!QSslSocket::supportsSsl()) {
        *error = QStringLiteral("TLS indisponível: a biblioteca OpenSSL não foi carregada (%1)")
                     .arg(QSslSocket::sslLibraryBuildVersionString());
        return std::nullopt;
    }
    const std::optional<QByteArray> certPem =
        readFile(certFile, QStringLiteral("o certificado"), error);
    if (!certPem)
        return std::nullopt;
    const QList<QSslCertificate> chain = QSslCertificate::fromData(*certPem, QSsl::Pem);
    if (chain.isEmpty() || chain.first().isNull()) {
        *error = QStringLiteral("%1 não contém um certificado em PEM").arg(certFile);
        return std::nullopt;
    }
    const std::optional<QByteArray> keyPem = readFile(keyFile, QStringLiteral("a chave"), error);
    if (!keyPem)
        return std::nullopt;
    const QSslKey key = privateKeyFrom(*keyPem);
    if (key.isNull()) {
        *error = QStringLiteral("%1 não contém uma chave privada RSA, EC ou DSA em PEM sem senha")
                     .arg(keyFile);
        return std::nullopt;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    // The desks prove themselves with the access code, not with certificates.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    QString mismatch;
    if (!keyFitsCertificate(tls, &mismatch)) {
        *error = QStringLiteral("a chave %1 não serve ao certificado %2: %3")
                     .arg(keyFile, certFile, mismatch);
        return std::nullopt;
    }
    return tls;
}

TlsStart startServerTls(QSslSocket &socket, const QSslConfiguration &tls,
                        const QDeadlineTimer &deadline, QString *error)
{
    // The first byte tells a desk without TLS from a handshake; it stays in the socket.
    if (socket.bytesAvailable() == 0 &&
        (deadline.hasExpired() || !socket.waitForReadyRead(remainingMs(deadline))))
        return TlsStart::Silent;
    char first = 0;
    if (socket.peek(&first, 1) == 1 && first != kTlsHandshakeRecord)
        return TlsStart::PlainPeer;
    socket.setSslConfiguration(tls);
    socket.startServerEncryption();
    if (!socket.waitForEncrypted(remainingMs(deadline))) {
        *error = socket.errorString();
        return TlsStart::Failed;
    }
    return TlsStart::Encrypted;
}

} // namespace tavo::server
