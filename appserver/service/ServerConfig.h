#pragma once

#include <QDate>
#include <QString>

namespace tavo::server {

// The access code that clients present in DSAutentica.
inline constexpr const char *kDefaultAccessCode = "61961801IZVYKDSQ";

struct ServerConfig
{
    QString host = QStringLiteral("127.0.0.1"); // loopback unless told otherwise
    quint16 port = 3063;
    QString dbFile = QStringLiteral("tavo.db");
    QString accessCode = QString::fromLatin1(kDefaultAccessCode);
    int maxSessions = 64;               // connections served at once; more are refused
    int idleTimeoutMs = 10 * 60 * 1000; // a session silent this long is closed
    int frameTimeoutMs = 60 * 1000;     // a frame that starts must arrive whole within this
    qsizetype maxFrame = 64 * 1024 * 1024;
    int maxHandlesPerSession = 4096; // prepared commands kept by one session
    QDate today; // --today: a fixed day for the server clock (tests); invalid: the wall clock
};

} // namespace tavo::server
