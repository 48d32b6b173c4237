#include "TaxpayerLookahead.h"

#include "DebtList.h"
#include "platform/dbx/DBXConnection.h"
#include "proxies/CallPattern.h"
#include "shared/dataset/ClientDataSet.h"

#include <QDeadlineTimer>

namespace tavo {

namespace {

// The proxies' command texts of the three calls, and where each one's result comes.
const char *const kMethods[] = {"TdtmPrincipal._LocalizaCNT_CNPJ",
                                "TdtmPrincipal._RecuperaCNT_CNPJ",
                                "TdtmFinanceiro._RecuperaPRCDivida"};
const int kResultAt[] = {2, 2, 3};

// The module the debt window lists (its vModulo).
const QString kModulo = QStringLiteral("5");

} // namespace

TaxpayerLookahead::TaxpayerLookahead(TDBXConnection *connection, const QString &empresa,
                                     const QString &cnpj, int lookupWaitMs)
    : m_connection(connection)
{
    // No CNPJ: the window asks nothing, and neither is anything asked ahead.
    if (!connection || trimBlanks(cnpj).isEmpty())
        return;
    const QDeadlineTimer wait(lookupWaitMs);
    try {
        begin(Locate, {empresa, cnpj});
        if (!arrived(Locate, wait) || !*located(empresa, cnpj))
            return;
        begin(Registrations, {empresa, cnpj});
        if (!arrived(Registrations, wait))
            return;
        // Read as the window reads them, so that the list is asked with its very values.
        ClientDataSet found;
        found.setData(*registrations(empresa, cnpj));
        if (found.recordCount() != 1)
            return; // none, or a choice for the clerk first
        begin(DebtList, {empresa, found.fieldByName(u"COD_CNT").asString(), kModulo});
    } catch (...) {
        // Kept with its call, to be raised when the window asks for that call; none after
        // it is made ahead.
    }
}

TaxpayerLookahead::~TaxpayerLookahead()
{
    for (Call &call : m_calls) {
        if (call.sent && !call.answered && m_connection->owesAnswer()) {
            if (m_connection->answerArrived(QDeadlineTimer(0))) {
                try {
                    m_connection->finishExchange();
                } catch (...) {
                    // Dropped: nobody asked for it.
                }
            } else {
                m_connection->close();
            }
        }
    }
    for (Call &call : m_calls)
        delete call.command;
}

void TaxpayerLookahead::begin(Step step, const QStringList &values)
{
    Call &call = m_calls[step];
    call.values = values;
    call.sent = true;
    try {
        ServerMethodCall method(m_connection, call.command, kMethods[step]);
        for (int i = 0; i < values.size(); ++i)
            method.writeString(i, values[i]);
        method.begin();
    } catch (...) {
        call.answered = true;
        call.error = std::current_exception();
        throw;
    }
}

bool TaxpayerLookahead::arrived(Step step, const QDeadlineTimer &deadline)
{
    return m_calls[step].answered || m_connection->answerArrived(deadline);
}

TDBXCommand *TaxpayerLookahead::answer(Step step, const QStringList &values)
{
    Call &call = m_calls[step];
    if (!call.sent)
        return nullptr;
    if (!call.answered) {
        call.answered = true;
        try {
            call.command->FinishExecute();
        } catch (...) {
            call.error = std::current_exception();
        }
    }
    if (call.values != values)
        return nullptr; // taken and dropped: the caller asks for what it wants
    if (call.error)
        std::rethrow_exception(call.error);
    return call.command;
}

std::optional<bool> TaxpayerLookahead::located(const QString &empresa, const QString &cnpj)
{
    if (!answer(Locate, {empresa, cnpj}))
        return std::nullopt;
    return ServerMethodCall(m_connection, m_calls[Locate].command, kMethods[Locate])
        .resultBoolean(kResultAt[Locate]);
}

std::optional<DataPacket> TaxpayerLookahead::registrations(const QString &empresa,
                                                           const QString &cnpj)
{
    if (!answer(Registrations, {empresa, cnpj}))
        return std::nullopt;
    return ServerMethodCall(m_connection, m_calls[Registrations].command, kMethods[Registrations])
        .resultVariant(kResultAt[Registrations])
        .value<DataPacket>();
}

std::optional<DataPacket>
TaxpayerLookahead::debtList(const QString &empresa, const QString &cadastro, const QString &modulo)
{
    if (!answer(DebtList, {empresa, cadastro, modulo}))
        return std::nullopt;
    return ServerMethodCall(m_connection, m_calls[DebtList].command, kMethods[DebtList])
        .resultVariant(kResultAt[DebtList])
        .value<DataPacket>();
}

} // namespace tavo
