/*
 * Combines the fixed day, when set, with the wall clock's time.
 */
#include "service/ServerClock.h"

namespace tavo::server {

QDateTime ServerClock::now() const
{
    const QDateTime wall = QDateTime::currentDateTime();
    return m_fixedDay.isValid() ? QDateTime(m_fixedDay, wall.time()) : wall;
}

} // namespace tavo::server
