#pragma once

#include "platform/vcl/Clock.h"

// A clock that stands still at a given local date and time while it lives.
// Installs itself on construction, restores the previous clock on destruction.
class FixedClock final : public tavo::Clock
{
public:
    explicit FixedClock(const QDateTime &now);
    ~FixedClock() override;
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;

    QDateTime currentDateTime() const override { return m_now; }
    void set(const QDateTime &now) { m_now = now; }

private:
    QDateTime m_now;
    const tavo::Clock *m_previous;
};
