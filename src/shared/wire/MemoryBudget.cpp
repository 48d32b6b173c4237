/*
 * Shares one byte limit among threads. MemoryBudget keeps the total in use under a mutex, and
 * either takes bytes at once or waits up to a timeout for give to free room. MemoryAllowance draws
 * from a budget in chunks, tracks its own use and peak, and hands its whole reservation back when
 * destroyed.
 */
#include "MemoryBudget.h"

#include <chrono>

namespace tavo {

qint64 MemoryBudget::inUse() const
{
    std::lock_guard lock(m_mutex);
    return m_used;
}

bool MemoryBudget::tryTake(qint64 bytes)
{
    std::lock_guard lock(m_mutex);
    // Written as a subtraction so that m_used plus bytes cannot overflow.
    if (bytes > m_limit - m_used)
        return false;
    m_used += bytes;
    return true;
}

bool MemoryBudget::take(qint64 bytes, int waitMs)
{
    // A request above the whole limit can never fit, so it fails at once instead of waiting.
    if (bytes > m_limit)
        return false;
    std::unique_lock lock(m_mutex);
    // The predicate is checked again after each wakeup from give; false means the wait timed out
    // with no room.
    const bool room = m_freed.wait_for(lock, std::chrono::milliseconds(waitMs),
                                       [&] { return bytes <= m_limit - m_used; });
    if (!room)
        return false;
    m_used += bytes;
    return true;
}

void MemoryBudget::give(qint64 bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_used -= bytes;
    }
    // Notifies after the mutex is released, so woken waiters can take it at once.
    m_freed.notify_all();
}

MemoryAllowance::~MemoryAllowance()
{
    if (m_budget && m_reserved > 0)
        m_budget->give(m_reserved);
}

bool MemoryAllowance::charge(qint64 bytes)
{
    if (m_budget && m_used + bytes > m_reserved) {
        // Grow by at least a quarter of what is held, so a large decode does not lock the
        // budget for every chunk.
        const qint64 grow = qMax(m_used + bytes - m_reserved, m_reserved / 4);
        if (!m_budget->tryTake(grow)) {
            const qint64 exact = m_used + bytes - m_reserved;
            if (exact == grow || !m_budget->tryTake(exact))
                return false;
            m_reserved += exact;
        } else {
            m_reserved += grow;
        }
    }
    m_used += bytes;
    m_peak = qMax(m_peak, m_used);
    return true;
}

} // namespace tavo
