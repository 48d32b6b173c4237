#pragma once

#include "connection/AccessCode.h"
#include "platform/dbx/DBXConnection.h"

#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <vector>

namespace tavo::load {

struct Taxpayer
{
    QString empresa;
    QString cnpj;
};

// What one desk did: the calls it made and how long they took, and the boletos it got.
struct DeskReport
{
    std::vector<double> callMs;                      // every server call
    std::map<QString, std::vector<double>> methodMs; // the same, by method
    std::vector<double> transactionMs;               // lookup + debt list + boleto
    int transactions = 0;
    int failures = 0;
    QStringList errors;  // first few error texts
    QStringList journal; // "divida empresa cadastro div/parc/tp,..." per boleto received
};

struct DeskOptions
{
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 3063;
    QString accessCode = QString::fromLatin1(kAccessCode);
    int itemsPerBoleto = 3;
    int connectTimeoutMs = 5000;
    int readTimeoutMs = 30000;
    TlsSettings tls;
    QList<Taxpayer> taxpayers;
};

// One desk clerk, on its own connection: look the taxpayer up, list the debts, ask for a
// boleto of a few installments (with the server timestamps the client asks for) and fetch
// the PDF; again and again until `stop` is set or `maxTransactions` are done.
DeskReport runDesk(const DeskOptions &options, int seed, const std::atomic<bool> &stop,
                   int maxTransactions);

} // namespace tavo::load
