#pragma once

#include "shared/dataset/DataPacket.h"

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>

namespace tavo {

class TDBXConnection;
class TDBXCommand;

// The start-up's calls made ahead, before the debt window is built: whether the CNPJ is
// registered, its registrations and, when there is just one, the debt list, whose answer
// the server works out while the window is being built. The window then takes the answers
// in the order it asks for them (the same calls, in the same order, with the same values);
// what failed on the way fails there, as the call would have.
class TaxpayerLookahead
{
public:
    // Sends the calls at once. The two lookups are waited for up to `lookupWaitMs` in all
    // (past that, their answer is taken when the window asks for it); the debt list never.
    TaxpayerLookahead(TDBXConnection *connection, const QString &empresa, const QString &cnpj,
                      int lookupWaitMs = 250);
    // An answer owed and never taken is read and dropped when it has come; otherwise the
    // connection is closed, to be made again by the next call.
    ~TaxpayerLookahead();
    TaxpayerLookahead(const TaxpayerLookahead &) = delete;
    TaxpayerLookahead &operator=(const TaxpayerLookahead &) = delete;

    // Each answers when that call was made ahead with these values, and nothing otherwise
    // (the caller then makes the call itself). Throws what the call raised.
    std::optional<bool> located(const QString &empresa, const QString &cnpj);
    std::optional<DataPacket> registrations(const QString &empresa, const QString &cnpj);
    std::optional<DataPacket> debtList(const QString &empresa, const QString &cadastro,
                                       const QString &modulo);

private:
    enum Step { Locate, Registrations, DebtList, Steps };
    struct Call
    {
        TDBXCommand *command = nullptr; // owned; freed (its close posted) with the lookahead
        QStringList values;
        bool sent = false;
        bool answered = false;
        std::exception_ptr error;
    };

    void begin(Step step, const QStringList &values);
    bool arrived(Step step, const QDeadlineTimer &deadline);
    // The call's answer, taken now if it has not been: nullptr when it was not made ahead
    // with `values`.
    TDBXCommand *answer(Step step, const QStringList &values);

    TDBXConnection *m_connection;
    Call m_calls[Steps];
};

} // namespace tavo
