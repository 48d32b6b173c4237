/*
 * Converts dates and date-times to and from the text values the store keeps, a null value standing
 * for no date either way, and resolves an installment's due date from its stored date or its day
 * offset.
 */
#include "store/StoredDates.h"

namespace tavo::server {

QVariant toStoredDate(const QDate &date)
{
    return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant();
}

QVariant toStoredDateTime(const QDateTime &value)
{
    return value.isValid()
               ? QVariant(value.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")))
               : QVariant();
}

QDate fromStoredDate(const QVariant &value)
{
    // Only the first ten characters are parsed, so a stored date-time also reads as its date:
    // "2025-03-10T14:05:09.123" gives 10 March 2025.
    return value.isNull() ? QDate() : QDate::fromString(value.toString().left(10), Qt::ISODate);
}

QDateTime fromStoredDateTime(const QVariant &value)
{
    if (value.isNull())
        return {};
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

QDate resolveDueDate(const QVariant &date, const QVariant &daysFromToday, const QDate &today)
{
    if (!date.isNull())
        return fromStoredDate(date);
    if (!daysFromToday.isNull())
        return today.addDays(daysFromToday.toLongLong());
    return {};
}

} // namespace tavo::server
