#pragma once

#include "service/TrustedProxies.h"

#include <QDate>
#include <QSslConfiguration>
#include <QString>
#include <optional>

namespace tavo::server {

// The access code clients present in DSAutentica when the operator names no file of their
// own: the one the desk client has built in, so a demo works as it is.
inline constexpr const char *kDefaultAccessCode = "61961801IZVYKDSQ";

struct ServerConfig
{
    QString host = QStringLiteral("127.0.0.1"); // loopback unless told otherwise
    quint16 port = 3063;
    QString dbFile = QStringLiteral("tavo.db");
    QString accessCode = QString::fromLatin1(kDefaultAccessCode);
    int maxSessions = 64;               // authenticated connections served at once
    int maxPending = 64;                // connections that have not authenticated yet
    int authTimeoutMs = 10 * 1000;      // time a new connection gets to authenticate
    int idleTimeoutMs = 10 * 60 * 1000; // a session silent this long is closed
    int frameTimeoutMs = 60 * 1000;     // a frame that starts must arrive whole within this
    qsizetype maxFrame = 64 * 1024 * 1024;
    qsizetype maxPreLoginFrame = 64 * 1024;      // before connect: four short parameters
    qint64 maxFrameMemory = 512LL * 1024 * 1024; // frames being received and decoded
    int maxHandlesPerSession = 4096;             // prepared commands kept by one session
    int authFreeTries = 3;                       // wrong codes before the back-off starts
    int authMaxWaitMs = 30 * 1000;               // longest back-off between tries
    int authLogIntervalMs = 60 * 1000;           // one summary line per address and interval
    int queryTimeoutMs = 10 * 1000;              // a free query running longer is stopped
    int queryMaxRows = 100000;                   // rows a free query may answer
    qint64 queryMaxBytes = 32LL * 1024 * 1024;   // bytes of values it may answer
    std::optional<QSslConfiguration> tls;        // --tls-cert/--tls-key: every connection is TLS
    TrustedProxies trustedProxies;               // balancers that send a PROXY header first
    QDate today; // --today: a fixed day for the server clock (tests); invalid: the wall clock
};

} // namespace tavo::server
