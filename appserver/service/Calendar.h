#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace tavo::server {

// Easter Sunday of a Gregorian year (anonymous Gregorian algorithm).
QDate easterSunday(int year);

// The national holidays of Brazil that stop the banks: the fixed ones (20 November from
// 2024 on) and the Easter-based Carnival Monday and Tuesday, Good Friday and Corpus Christi.
bool isNationalHoliday(const QDate &day);

// The company's holidays of one year, national ones apart.
using MunicipalHolidays = std::function<QList<QDate>(int year)>;

// A holiday, national or of the company.
bool isHoliday(const QDate &day, const MunicipalHolidays &municipal);
// The day itself when it is a working day (Monday to Friday, no holiday); else the first
// working day after it.
QDate nextBusinessDay(const QDate &day, const MunicipalHolidays &municipal);

// A date as users and clients write it: dd/mm/yyyy, or ISO yyyy-mm-dd. Invalid if neither.
QDate parseUserDate(const QString &text);
QString formatUserDate(const QDate &day); // dd/mm/yyyy

} // namespace tavo::server
