#include "SQLConnection.h"

#include "shared/common/Exceptions.h"

namespace tavo {

QString TSQLConnection::paramValue(const QString &name) const
{
    for (const QString &line : Params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

void TSQLConnection::Open()
{
    if (Connected())
        return;
    if (BeforeConnect)
        BeforeConnect(*this);
    const QString host = paramValue(QStringLiteral("HostName"));
    const QString portText = paramValue(QStringLiteral("port")).trimmed();
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        throw EDBXError(QStringLiteral("Porta do servidor inválida: \"%1\"").arg(portText));
    QList<std::pair<QString, QString>> params;
    for (const QString &line : std::as_const(Params)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            params.append({line.left(eq), line.mid(eq + 1)});
    }
    if (!m_connection)
        m_connection = std::make_unique<TDBXConnection>();
    m_connection->open(host.isEmpty() ? QStringLiteral("localhost") : host, quint16(port), params,
                       Timeouts, Tls);
}

void TSQLConnection::Close()
{
    if (m_connection)
        m_connection->close();
}

} // namespace tavo
