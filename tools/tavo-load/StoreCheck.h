#pragma once

#include <QString>
#include <QStringList>

namespace tavo::load {

struct StoreCheckResult
{
    QStringList problems;   // anything lost, duplicated or half stored
    int acknowledged = 0;   // boletos in the journal, found whole
    int unacknowledged = 0; // stored whole, but the client never got the number (answer lost)
    int repeats = 0;        // answers that gave a number already given for the same request
    int superseded = 0;     // boletos replaced by a later one over one of their installments
    QString integrity;      // PRAGMA integrity_check
};

// Checks the server's database against the journal of boletos the desks received: each
// is stored exactly once with exactly its items; a number given twice was given for the
// same installments (a repeated request answers its live boleto); no request of number
// above `since` is stored without items, or has items without a request; no installment is
// in two live boletos; every superseded boleto was superseded by a boleto that took one of
// its installments, and its items are retired.
StoreCheckResult checkStore(const QString &dbFile, const QStringList &journal, qint64 since);

} // namespace tavo::load
