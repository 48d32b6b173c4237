#include "CallPattern.h"

#include "shared/catalog/MethodCatalog.h"
#include "shared/common/Exceptions.h"

namespace tavo {

ServerMethodCall::ServerMethodCall(TDBXConnection *connection, TDBXCommand *&command,
                                   const char *commandText)
{
    if (!command) {
        // Stored before preparing, so that the destructor frees it whatever happens next.
        command = connection->CreateCommand();
        command->CommandType = QStringLiteral("DataSnap.ServerMethod");
        command->Text = QString::fromLatin1(commandText);
        // The proxies are made from the catalog: its declaration is the server's.
        if (const MethodInfo *method = findServerMethod(command->Text))
            command->Prepare(method->params);
        else
            command->Prepare();
    }
    m_command = command;
}

void checkProxyConnection(TDBXConnection *connection)
{
    if (!connection)
        throw EInvalidOperation(
            QStringLiteral("Connection cannot be nil.  Make sure the connection has been opened."));
}

} // namespace tavo
