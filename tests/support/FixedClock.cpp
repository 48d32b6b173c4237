#include "FixedClock.h"

FixedClock::FixedClock(const QDateTime &now) : m_now(now), m_previous(tavo::Clock::install(this)) {}

FixedClock::~FixedClock()
{
    tavo::Clock::install(m_previous);
}
