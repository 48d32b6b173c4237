/*
 * Keeps, per key and under one mutex, the time of the last line let through and a count of the
 * lines refused since then.
 */
#include "LogThrottle.h"

namespace tavo::server {

LogThrottle::LogThrottle(qint64 intervalMs) : m_intervalMs(intervalMs)
{
    m_clock.start();
}

bool LogThrottle::admit(const QString &key, int *heldBack)
{
    std::lock_guard lock(m_mutex);
    const qint64 now = m_clock.elapsed();
    const auto it = m_entries.find(key);
    // Within the interval the line is refused and counted; once the interval has passed, the count
    // is reported and then reset by the insert below.
    if (it != m_entries.end() && now - it->lastMs < m_intervalMs) {
        ++it->heldBack;
        return false;
    }
    *heldBack = it == m_entries.end() ? 0 : it->heldBack;
    // Pruning runs only when a new key arrives at the cap.
    if (it == m_entries.end() && m_entries.size() >= kMaxEntries) {
        // Many addresses at once: those quiet for an interval are forgotten.
        for (auto e = m_entries.begin(); e != m_entries.end();)
            e = now - e->lastMs >= m_intervalMs ? m_entries.erase(e) : std::next(e);
    }
    m_entries.insert(key, Entry{now, 0});
    return true;
}

} // namespace tavo::server
