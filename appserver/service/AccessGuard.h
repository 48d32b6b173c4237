#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <mutex>

namespace tavo::server {

// Slows guessing of the access code, per peer address: a few tries are free, then each
// further try must wait twice as long as the one before (up to a ceiling), and a try during
// the wait is refused without looking at the code. A right code clears the address.
// Refusals are logged as one line per address and interval, not one per try.
class AccessGuard
{
public:
    AccessGuard(int freeTries, int maxWaitMs, int logIntervalMs);

    // Whether the address may present a code now; if not, how long it must still wait.
    bool mayTry(const QString &address, qint64 *waitMs);
    void failed(const QString &address);
    void succeeded(const QString &address);
    // Writes the summary lines that are due and forgets addresses quiet for long; called
    // now and then by the listener.
    void flushLog();

private:
    struct Entry
    {
        int tries = 0;           // since the last right code
        qint64 blockedUntil = 0; // on m_clock
        qint64 lastTry = 0;
        qint64 lastLogged = -1;
        int unreported = 0; // refusals since lastLogged
    };
    void report(const QString &address, Entry &e, qint64 now);
    qint64 waitAfter(int tries) const;

    const int m_freeTries;
    const int m_maxWaitMs;
    const int m_logIntervalMs;
    std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
    QElapsedTimer m_clock;
};

} // namespace tavo::server
