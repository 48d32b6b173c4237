#pragma once

#include <QDate>
#include <QDateTime>

namespace tavo {

// Where "now" and "today" come from. The default reads the local system time; tests
// install a fixed clock.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime currentDateTime() const = 0;

    static const Clock &current();
    // Installs `clock` (not owned; nullptr restores the system clock); returns the one it replaces.
    static const Clock *install(const Clock *clock);
};

// Local date and time now, and today's date, as the installed clock tells them.
QDateTime now();
QDate today();

} // namespace tavo
