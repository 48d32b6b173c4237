#include "UDM.h"

#include "IniFile.h"
#include "platform/vcl/Application.h"
#include "shared/common/Exceptions.h"

#include <QDir>
#include <QFileInfo>

namespace tavo {

TDM *DM = nullptr;

namespace {

// TLS is on for any value but the ones that plainly say off: a mistyped "on" must not send
// the access code in clear.
bool tlsWanted(const QString &value)
{
    static const QStringList off{QString(),
                                 QStringLiteral("0"),
                                 QStringLiteral("false"),
                                 QStringLiteral("no"),
                                 QStringLiteral("off"),
                                 QStringLiteral("não"),
                                 QStringLiteral("nao")};
    return !off.contains(value.trimmed().toLower());
}

} // namespace

ServerAddress readServerAddress(const QString &iniPath)
{
    const IniFile ini(iniPath);
    // TAVO/Servidor wins; QUARO/Servidor is the fallback when TAVO has no such key.
    const QString quaroHost =
        ini.readString(QStringLiteral("QUARO"), QStringLiteral("Servidor"), QString());
    ServerAddress a;
    a.host = ini.readString(QStringLiteral("TAVO"), QStringLiteral("Servidor"), quaroHost);
    a.port = ini.readString(QStringLiteral("TAVO"), QStringLiteral("PORTACON"), QString());
    a.accessCode =
        ini.readString(QStringLiteral("TAVO"), QStringLiteral("CodigoAcesso"), QString()).trimmed();
    a.tls.enabled =
        tlsWanted(ini.readString(QStringLiteral("TAVO"), QStringLiteral("TLS"), QString()));
    const QString caFile =
        ini.readString(QStringLiteral("TAVO"), QStringLiteral("CAFILE"), QString()).trimmed();
    if (!caFile.isEmpty())
        a.tls.caFile = QDir(QFileInfo(iniPath).absolutePath()).absoluteFilePath(caFile);
    return a;
}

QStringList connectionParams(const ServerAddress &address)
{
    return QStringList{
        QStringLiteral("DriverName=DataSnap"),
        QStringLiteral("HostName=") +
            (address.host.isEmpty() ? QStringLiteral("localhost") : address.host),
        QStringLiteral("port=") + address.port,
        QStringLiteral("DSAutentica=") +
            (address.accessCode.isEmpty() ? QLatin1String(kAccessCode) : address.accessCode),
    };
}

TDM::TDM()
{
    DM = this;
    ConServer.ConnectionName = QStringLiteral("DataSnapCONNECTION");
    ConServer.DriverName = QStringLiteral("DataSnap");
    ConServer.KeepConnection = true;
    ConServer.LoginPrompt = false;
    // The list kept with the module never takes effect: BeforeConnect rebuilds it.
    ConServer.Params =
        QStringList{QStringLiteral("DriverName=DataSnap"), QStringLiteral("HostName=localhost"),
                    QStringLiteral("port=3063")};
    ConServer.BeforeConnect = [this](TSQLConnection &c) { ConServerBeforeConnect(c); };
    try {
        ConServer.Open();
        ServidorAtivo = true;
    } catch (const std::exception &) {
        // The cause is not shown: the user is told the server is not active.
        ServidorAtivo = false;
        ConServer.Close();
        msg.Execute(MsgKind::Error, QStringLiteral("O Servidor não está Ativo."));
    }
}

TDM::~TDM()
{
    ConServer.Close();
    if (DM == this)
        DM = nullptr;
}

TDBXConnection *TDM::ConexaoAtiva()
{
    if (ConServer.StillConnected())
        return ConServer.DBXConnection();
    if (!ServidorAtivo)
        return nullptr;
    // Only a connection that is known to be closed is made again, before anything is sent:
    // a call cut in the middle has failed to its caller and is never sent a second time.
    try {
        ConServer.Close();
        ConServer.Open();
    } catch (const std::exception &) {
        ConServer.Close();
        throw EDBXError(connectionLostText());
    }
    return ConServer.DBXConnection();
}

TDBXConnection *serverConnection()
{
    return DM ? DM->ConexaoAtiva() : nullptr;
}

void TDM::ConServerBeforeConnect(TSQLConnection &connection)
{
    const ServerAddress address =
        readServerAddress(Application::configFilePath(QStringLiteral("quaro.ini")));
    connection.Params = connectionParams(address);
    connection.Tls = address.tls;
}

} // namespace tavo
