#pragma once

#include <QDate>
#include <QDateTime>

namespace tavo::server {

// Where the server's "now" and "today" come from. By default the wall clock; a server
// started with a fixed day (tavo-server --today yyyy-mm-dd, for tests) keeps that date
// while the time of day runs on, so every rule that depends on the day (debt amounts,
// payable due dates, the boleto's issue date) can be driven through the wire without a
// run across midnight changing the answer.
class ServerClock
{
public:
    ServerClock() = default;
    explicit ServerClock(const QDate &fixedDay) : m_fixedDay(fixedDay) {}

    QDateTime now() const;
    QDate today() const { return now().date(); }
    bool isFixed() const { return m_fixedDay.isValid(); }

private:
    QDate m_fixedDay; // invalid: the wall clock
};

} // namespace tavo::server
