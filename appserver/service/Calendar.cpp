/*
 * Works out Easter Sunday and, from it and a table of fixed dates, the national holidays.
 * `isHoliday` and `nextBusinessDay` add a company's own holidays through a callback that returns
 * one year's list. `nextBusinessDay` keeps that list per year, so a search that runs past New Year
 * asks once for each year. `parseUserDate` and `formatUserDate` turn dates into dd/MM/yyyy text
 * and back, and parsing also takes unpadded and ISO forms.
 */
#include "service/Calendar.h"

#include <QHash>

namespace tavo::server {

QDate easterSunday(int year)
{
    // All steps are integer arithmetic. For 2024: a=10, b=20, c=24, d=5, e=0, f=1, g=6, h=4, i=6,
    // k=0, l=5, m=0, so month=123/31=3 and day=123%31+1=31, which is 31 March.
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(year, month, day);
}

bool isNationalHoliday(const QDate &day)
{
    if (!day.isValid())
        return false;
    struct Fixed
    {
        int month, day, since;
    };
    // since is the first year a date counts, and 0 means every year. So 20 November matches in
    // 2024 and later, but not in 2023.
    static const Fixed fixed[] = {
        {1, 1, 0},  {4, 21, 0},  {5, 1, 0},      {9, 7, 0},   {10, 12, 0},
        {11, 2, 0}, {11, 15, 0}, {11, 20, 2024}, {12, 25, 0},
    };
    for (const Fixed &f : fixed)
        if (day.month() == f.month && day.day() == f.day && day.year() >= f.since)
            return true;
    // daysTo is negative for days before Easter, so each movable holiday is one fixed offset from
    // that year's Easter Sunday.
    const qint64 fromEaster = easterSunday(day.year()).daysTo(day);
    // Carnival Monday and Tuesday, Good Friday, Corpus Christi.
    return fromEaster == -48 || fromEaster == -47 || fromEaster == -2 || fromEaster == 60;
}

bool isHoliday(const QDate &day, const MunicipalHolidays &municipal)
{
    // An empty callback means national holidays only. A set callback is called on every check,
    // with nothing kept between calls.
    return isNationalHoliday(day) || (municipal && municipal(day.year()).contains(day));
}

QDate nextBusinessDay(const QDate &day, const MunicipalHolidays &municipal)
{
    // byYear is filled only on demand, so the callback runs only for years that a day not already
    // excluded by weekday or national holiday reaches.
    QHash<int, QList<QDate>> byYear; // one store query per year touched
    const auto isMunicipal = [&](const QDate &d) {
        if (!municipal)
            return false;
        auto it = byYear.find(d.year());
        if (it == byYear.end())
            it = byYear.insert(d.year(), municipal(d.year()));
        return it->contains(d);
    };
    QDate d = day;
    // dayOfWeek 6 and 7 are Saturday and Sunday. The checks run in order, so the company callback
    // is asked only about weekdays that are not national holidays.
    while (d.dayOfWeek() > 5 || isNationalHoliday(d) || isMunicipal(d))
        d = d.addDays(1);
    return d;
}

QDate parseUserDate(const QString &text)
{
    const QString t = text.trimmed();
    // The strict zero-padded form is tried first, then the unpadded one, then ISO. The result is
    // an invalid QDate when none of them matches.
    QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, Qt::ISODate);
    return d;
}

QString formatUserDate(const QDate &day)
{
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace tavo::server
