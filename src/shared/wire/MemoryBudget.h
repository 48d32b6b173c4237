#pragma once

#include <QtGlobal>
#include <condition_variable>
#include <mutex>

namespace tavo {

// A process-wide allowance of bytes for messages being received and decoded. Many sessions
// draw on one budget, so a burst of large frames waits or is refused instead of taking the
// process's memory.
class MemoryBudget
{
public:
    explicit MemoryBudget(qint64 limit) : m_limit(limit) {}
    MemoryBudget(const MemoryBudget &) = delete;
    MemoryBudget &operator=(const MemoryBudget &) = delete;

    qint64 limit() const { return m_limit; }
    qint64 inUse() const;
    bool tryTake(qint64 bytes);
    // Waits up to `waitMs` for room; false when there was none (or `bytes` exceeds the limit).
    bool take(qint64 bytes, int waitMs);
    void give(qint64 bytes);

private:
    const qint64 m_limit;
    qint64 m_used = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
};

// What one message may use of a budget: a reservation made up front, grown on demand without
// waiting (a decoder that waited for other decoders could wait for ever). Everything taken
// goes back when the allowance ends. Without a budget it only counts.
class MemoryAllowance
{
public:
    MemoryAllowance() = default;
    MemoryAllowance(MemoryBudget *budget, qint64 reserved) : m_budget(budget), m_reserved(reserved)
    {
    }
    ~MemoryAllowance();
    MemoryAllowance(const MemoryAllowance &) = delete;
    MemoryAllowance &operator=(const MemoryAllowance &) = delete;

    // False when the budget has no room for `bytes` more.
    bool charge(qint64 bytes);
    void credit(qint64 bytes) { m_used -= bytes; }
    qint64 used() const { return m_used; }
    qint64 peak() const { return m_peak; }

private:
    MemoryBudget *m_budget = nullptr;
    qint64 m_reserved = 0; // taken from the budget, returned at the end
    qint64 m_used = 0;
    qint64 m_peak = 0;
};

} // namespace tavo
