#pragma once

#include "platform/dbx/SQLConnection.h"
#include "platform/vcl/MessageDialog.h"

#include <QString>
#include <QStringList>

namespace tavo {

// The access code the client presents to the application server.
inline constexpr const char *kAccessCode = "61961801IZVYKDSQ";

// Where the server is, as quaro.ini beside the executable says.
struct ServerAddress
{
    QString host;
    QString port;
};
ServerAddress readServerAddress(const QString &iniPath);
// The four connection parameters, in order.
QStringList connectionParams(const ServerAddress &address);

// The data module: the program's one connection to the application server. Created once at
// start-up; connects at once and keeps the outcome in ServidorAtivo.
class TDM
{
public:
    TDM();  // the creation handler: reads quaro.ini and connects
    ~TDM(); // closes the connection; DM goes back to null
    TDM(const TDM &) = delete;
    TDM &operator=(const TDM &) = delete;

    TMsgDialog msg;
    TSQLConnection ConServer;
    bool ServidorAtivo = false;

private:
    void ConServerBeforeConnect(TSQLConnection &connection);
};

extern TDM *DM;

// The low-level connection the proxies are built on; null without an open connection (the
// proxy constructors refuse it with their own error).
inline TDBXConnection *serverConnection()
{
    return DM ? DM->ConServer.DBXConnection() : nullptr;
}

} // namespace tavo
