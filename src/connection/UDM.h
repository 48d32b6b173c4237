#pragma once

#include "connection/AccessCode.h"
#include "platform/dbx/SQLConnection.h"
#include "platform/vcl/MessageDialog.h"

#include <QString>
#include <QStringList>

namespace tavo {

// Where the server is, as quaro.ini beside the executable says, and the access code to
// present there.
struct ServerAddress
{
    QString host;
    QString port;
    QString accessCode; // TAVO/CodigoAcesso; empty: the built-in kAccessCode
    TlsSettings tls;    // TAVO/TLS and TAVO/CAFILE (relative: to quaro.ini's folder)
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
