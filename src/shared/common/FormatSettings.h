#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>

namespace tavo {

// Process-wide regional settings. The short date format is fixed to day/month/year
// with the locale's separator; decimal separator and the rest follow the locale.
// Every date<->text conversion that names no format of its own goes through here.
struct FormatSettings
{
    QChar dateSeparator = QLatin1Char('/');
    QChar decimalSeparator = QLatin1Char('.');
    QChar timeSeparator = QLatin1Char(':');

    static FormatSettings &global();
    // Reads the separators of QLocale::system(); the short date format stays dd/mm/yyyy.
    static void initFromSystemLocale();
};

// "0.00"-style patterns: digits after the point are the decimals, no thousands separator,
// the locale's decimal separator, rounded half away from zero.
QString formatFloat(const QString &pattern, double value);
// Shortest text of a double with the locale's decimal separator (as FloatToStr).
QString floatToStr(double value);
// Text to double with the locale's decimal separator; blanks around it allowed.
double strToFloat(const QString &text); // throws EConvertError

QString dateToStr(const QDate &date);          // dd/mm/yyyy with the locale's separator
QDate strToDate(const QString &text);          // throws EConvertError
QString dateTimeToStr(const QDateTime &value); // date, and the time when not midnight
QDateTime strToDateTime(const QString &text);  // throws EConvertError

// The serial date-time of the wire: days since 1899-12-30, time of day as the fraction.
double toSerialDateTime(const QDateTime &value);
QDateTime fromSerialDateTime(double serial);
QDate serialEpoch();

} // namespace tavo
