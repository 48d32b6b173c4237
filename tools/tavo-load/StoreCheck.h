#pragma once

#include <QString>
#include <QStringList>

namespace tavo::load {

struct StoreCheckResult
{
    QStringList problems;   // anything lost, duplicated or half stored
    int acknowledged = 0;   // boletos in the journal, found whole
    int unacknowledged = 0; // stored whole, but the client never got the number (answer lost)
    QString integrity;      // PRAGMA integrity_check
};

// Checks the server's database against the journal of boletos the desks received: each
// is stored exactly once with exactly its items; numbers are unique; no request of number
// above `since` is stored without items, or has items without a request.
StoreCheckResult checkStore(const QString &dbFile, const QStringList &journal, qint64 since);

} // namespace tavo::load
