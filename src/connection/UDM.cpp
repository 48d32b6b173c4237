#include "UDM.h"

#include "IniFile.h"
#include "platform/vcl/Application.h"
#include "shared/common/Exceptions.h"

namespace tavo {

TDM *DM = nullptr;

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
    connection.Params = connectionParams(
        readServerAddress(Application::configFilePath(QStringLiteral("quaro.ini"))));
}

} // namespace tavo
