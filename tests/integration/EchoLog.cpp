#include "EchoLog.h"
#include "connection/AccessCode.h"

#include <QFile>
#include <QJsonDocument>

namespace tavo::test {

bool EchoServer::start()
{
    m_log = m_dir.filePath(QStringLiteral("calls.jsonl"));
    qputenv("TAVO_ECHO_LOG", m_log.toLocal8Bit());
    qputenv("TAVO_SERVER_BIN", qgetenv("TAVO_ECHO_SERVER_BIN"));
    return m_process.start();
}

std::unique_ptr<TDBXConnection> EchoServer::connect() const
{
    auto connection = std::make_unique<TDBXConnection>();
    connection->open(QStringLiteral("127.0.0.1"), m_process.port(),
                     {{QStringLiteral("DriverName"), QStringLiteral("DataSnap")},
                      {QStringLiteral("DSAutentica"), QString::fromLatin1(kAccessCode)}},
                     ConnectTimeouts{});
    return connection;
}

QList<QJsonObject> EchoServer::takeCalls()
{
    QList<QJsonObject> calls;
    QFile f(m_log);
    if (f.open(QIODevice::ReadWrite)) {
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty())
                calls.append(QJsonDocument::fromJson(line).object());
        f.resize(0);
    }
    return calls;
}

QJsonObject recorded(int pos, const char *dir, const char *kind, const QJsonValue &value)
{
    return QJsonObject{{QStringLiteral("pos"), pos},
                       {QStringLiteral("dir"), QString::fromLatin1(dir)},
                       {QStringLiteral("kind"), QString::fromLatin1(kind)},
                       {QStringLiteral("value"), value}};
}

} // namespace tavo::test
