/*
 * Counts access-code tries per peer address and turns the count into a wait that doubles with each
 * try, up to a ceiling. Each try is expected to go mayTry, then failed or succeeded, and flushLog
 * runs now and then to write due summaries and shrink the table. All times come from one monotonic
 * clock started in the constructor, so blockedUntil, lastTry and lastLogged are milliseconds since
 * construction. Every method takes the same mutex. Refusals, both wrong codes and tries during a
 * wait, pile up in unreported until report writes one line and clears it.
 */
#include "AccessGuard.h"

#include <QDebug>

namespace tavo::server {

namespace {
// Addresses beyond this many are forgotten first when quiet, so the table stays small.
constexpr int kMaxEntries = 10000;
} // namespace

AccessGuard::AccessGuard(int freeTries, int maxWaitMs, int logIntervalMs)
    : m_freeTries(freeTries), m_maxWaitMs(maxWaitMs), m_logIntervalMs(logIntervalMs)
{
    m_clock.start();
}

// Tries below m_freeTries cost nothing. With 3 free tries, the third sets 500 ms, the fourth 1000
// ms, the fifth 2000 ms, until m_maxWaitMs caps it. The shift is held at 20 so the product stays
// bounded.
qint64 AccessGuard::waitAfter(int tries) const
{
    const int over = tries - m_freeTries;
    if (over < 0)
        return 0;
    const qint64 wait = 500LL << qMin(over, 20);
    return qMin<qint64>(wait, m_maxWaitMs);
}

bool AccessGuard::mayTry(const QString &address, qint64 *waitMs)
{
    std::lock_guard lock(m_mutex);
    const qint64 now = m_clock.elapsed();
    // operator[] creates an entry for an address seen for the first time.
    Entry &e = m_entries[address];
    e.lastTry = now;
    // A try during the wait counts as a refusal but does not raise tries, so the wait does not
    // grow while the peer is blocked.
    if (now < e.blockedUntil) {
        *waitMs = e.blockedUntil - now;
        ++e.unreported;
        return false;
    }
    // The wait is set before the code is checked, so tries sent at once on several
    // connections do not all get through.
    ++e.tries;
    e.blockedUntil = now + waitAfter(e.tries);
    *waitMs = 0;
    return true;
}

void AccessGuard::failed(const QString &address)
{
    std::lock_guard lock(m_mutex);
    const qint64 now = m_clock.elapsed();
    Entry &e = m_entries[address];
    ++e.unreported;
    // The first refusal of an address is logged at once; later ones at most once per log interval.
    if (e.lastLogged < 0 || now - e.lastLogged >= m_logIntervalMs)
        report(address, e, now);
}

void AccessGuard::succeeded(const QString &address)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(address);
    if (it == m_entries.end())
        return;
    // Refusals still unlogged are written before the entry, and with it the try count, is dropped.
    if (it->unreported > 0)
        report(address, *it, m_clock.elapsed());
    m_entries.erase(it);
}

void AccessGuard::report(const QString &address, Entry &e, qint64 now)
{
    // A lone first refusal gets a short line. Otherwise the line gives the seconds since the last
    // log (or since the clock started), rounded up, and the wait the next try would get.
    if (e.unreported == 1 && e.lastLogged < 0)
        qWarning().noquote() << "código de acesso recusado de" << address;
    else
        qWarning().noquote() << QStringLiteral("%1 tentativas de acesso recusadas "
                                               "de %2 em %3 s; próxima espera %4 s")
                                    .arg(e.unreported)
                                    .arg(address)
                                    .arg((now - qMax<qint64>(e.lastLogged, 0) + 999) / 1000)
                                    .arg(waitAfter(e.tries + 1) / 1000.0);
    e.unreported = 0;
    e.lastLogged = now;
}

void AccessGuard::flushLog()
{
    std::lock_guard lock(m_mutex);
    const qint64 now = m_clock.elapsed();
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->unreported > 0 && now - it->lastLogged >= m_logIntervalMs)
            report(it.key(), *it, now);
        // Quiet means no try for twice the larger of the maximum wait and the log interval.
        const bool quiet = now - it->lastTry > qMax<qint64>(m_maxWaitMs, m_logIntervalMs) * 2;
        // An entry with unlogged refusals is never dropped. Once the table is over kMaxEntries,
        // unblocked entries go too, even if not quiet.
        if (it->unreported == 0 &&
            (quiet || (m_entries.size() > kMaxEntries && now >= it->blockedUntil)))
            it = m_entries.erase(it);
        else
            ++it;
    }
}

} // namespace tavo::server
