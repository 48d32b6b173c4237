#include "platform/vcl/Clock.h"

namespace tavo {

namespace {

class SystemClock final : public Clock
{
public:
    QDateTime currentDateTime() const override { return QDateTime::currentDateTime(); }
};

const Clock *installedClock = nullptr;

} // namespace

const Clock &Clock::current()
{
    static const SystemClock systemClock;
    return installedClock ? *installedClock : systemClock;
}

const Clock *Clock::install(const Clock *clock)
{
    const Clock *previous = installedClock;
    installedClock = clock;
    return previous;
}

QDateTime now()
{
    return Clock::current().currentDateTime();
}

QDate today()
{
    return now().date();
}

} // namespace tavo
