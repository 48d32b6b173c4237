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

    // The open connection for the next server call. A connection made at start-up whose
    // server has since closed it is made again, its parameters rebuilt as at start-up;
    // when that fails the caller gets EDBXError saying the connection was lost. Null when
    // the start-up connection never came up.
    TDBXConnection *ConexaoAtiva();

private:
    void ConServerBeforeConnect(TSQLConnection &connection);
};

extern TDM *DM;

// The low-level connection the proxies are built on, made again when the server has
// closed it since the last call; null without a data module or a start-up connection (the
// proxy constructors refuse it with their own error).
TDBXConnection *serverConnection();

} // namespace tavo
