#pragma once

#include <QDate>
#include <QDateTime>
#include <QVariant>

namespace tavo::server {

// Dates are kept as ISO 8601 text ("2025-03-10"); date-times as local time with
// milliseconds ("2025-03-10T14:05:09.123"), both readable with the sqlite3 shell.
QVariant toStoredDate(const QDate &date);          // null for an invalid date
QVariant toStoredDateTime(const QDateTime &value); // null for an invalid value
QDate fromStoredDate(const QVariant &value);
QDateTime fromStoredDateTime(const QVariant &value);

// An installment's due date: the calendar date when it has one, else `today` plus its
// day offset, else none (invalid).
QDate resolveDueDate(const QVariant &date, const QVariant &daysFromToday, const QDate &today);

} // namespace tavo::server
