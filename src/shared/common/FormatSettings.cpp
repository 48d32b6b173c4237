#include "shared/common/FormatSettings.h"

#include "shared/common/Exceptions.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tavo {

namespace {

constexpr qint64 msecsPerDay = 24LL * 60 * 60 * 1000;

// The first character of a locale format that is not a field letter or a blank.
QChar separatorIn(const QString &format, QChar fallback)
{
    for (QChar c : format) {
        if (!c.isLetter() && !c.isSpace() && c != QLatin1Char('\''))
            return c;
    }
    return fallback;
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Decimal digits of |value| rounded to 15 significant digits, the way the money
// formatting sees a double: "2.675" is 2.675,
// not 2.67499999999999982236431605997495353221893310546875.
struct DecimalDigits
{
    QByteArray digits; // without leading zeros; empty for zero
    int pointPos = 0;  // value = 0.<digits> * 10^pointPos
};

DecimalDigits decimalDigits(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    // buffer: d.dddddddddddddde[+-]xx
    const char *e = std::strchr(buffer, 'e');
    DecimalDigits result;
    if (!e)
        return result;
    for (const char *p = buffer; p < e; ++p) {
        if (*p >= '0' && *p <= '9')
            result.digits.append(*p);
    }
    result.pointPos = std::atoi(e + 1) + 1;
    while (result.digits.endsWith('0'))
        result.digits.chop(1);
    if (result.digits.isEmpty())
        result.pointPos = 0;
    return result;
}

// Rounds |value| half away from zero to `decimals` places; returns the integer and
// fraction digit strings (fraction exactly `decimals` long).
void roundToDecimals(double value, int decimals, QByteArray &intPart, QByteArray &fracPart)
{
    const DecimalDigits d = decimalDigits(value);
    // Lay the digits out as a fixed-point string: integer digits then decimals + 1 guard digit.
    QByteArray all;
    const int intDigits = std::max(d.pointPos, 0);
    for (int i = 0; i < intDigits; ++i)
        all.append(i < d.digits.size() ? d.digits.at(i) : '0');
    for (int i = 0; i < decimals + 1; ++i) {
        const int index = d.pointPos + i; // index into digits for this decimal place
        all.append(index >= 0 && index < d.digits.size() ? d.digits.at(index) : '0');
    }
    // Anything after the guard digit only matters through the guard digit itself
    // because rounding is half away from zero: guard >= 5 rounds up.
    const bool roundUp = all.back() >= '5';
    all.chop(1);
    if (roundUp) {
        int i = all.size() - 1;
        while (i >= 0 && all[i] == '9') {
            all[i] = '0';
            --i;
        }
        if (i >= 0)
            all[i] = char(all[i] + 1);
        else
            all.prepend('1');
    }
    const int fracBegin = all.size() - decimals;
    intPart = all.left(fracBegin);
    fracPart = all.mid(fracBegin);
    if (intPart.isEmpty())
        intPart = "0";
    while (intPart.size() > 1 && intPart.startsWith('0'))
        intPart.remove(0, 1);
}

QString nonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

struct ScannedNumber
{
    int value = 0;
    int length = 0;
};

// Reads up to four digits after optional blanks, as the date scanner does.
bool scanNumber(const QString &s, int &pos, ScannedNumber &out)
{
    while (pos < s.size() && s.at(pos) == QLatin1Char(' '))
        ++pos;
    out = {};
    while (pos < s.size() && s.at(pos) >= QLatin1Char('0') && s.at(pos) <= QLatin1Char('9') &&
           out.value < 1000) {
        out.value = out.value * 10 + (s.at(pos).unicode() - '0');
        ++out.length;
        ++pos;
    }
    return out.length > 0;
}

bool scanChar(const QString &s, int &pos, QChar c)
{
    while (pos < s.size() && s.at(pos) == QLatin1Char(' '))
        ++pos;
    if (pos < s.size() && s.at(pos) == c) {
        ++pos;
        return true;
    }
    return false;
}

void skipBlanks(const QString &s, int &pos)
{
    while (pos < s.size() && s.at(pos) == QLatin1Char(' '))
        ++pos;
}

// A year written with one or two digits falls within the 50 years either side of today.
int expandTwoDigitYear(int year)
{
    const int currentYear = QDate::currentDate().year();
    const int windowStart = currentYear - 50;
    year += windowStart / 100 * 100;
    if (year < windowStart)
        year += 100;
    return year;
}

// Day, month and year in short-date order; the year may be left out (this year).
bool scanDate(const QString &s, int &pos, QDate &date)
{
    const QChar sep = FormatSettings::global().dateSeparator;
    ScannedNumber day, month, year;
    if (!scanNumber(s, pos, day) || !scanChar(s, pos, sep) || !scanNumber(s, pos, month))
        return false;
    int y = QDate::currentDate().year();
    if (scanChar(s, pos, sep)) {
        if (!scanNumber(s, pos, year))
            return false;
        y = year.length <= 2 ? expandTwoDigitYear(year.value) : year.value;
    }
    if (y < 1 || !QDate::isValid(y, month.value, day.value))
        return false;
    date = QDate(y, month.value, day.value);
    return true;
}

// Hours and minutes, optional seconds and milliseconds.
bool scanTime(const QString &s, int &pos, QTime &time)
{
    const QChar sep = FormatSettings::global().timeSeparator;
    ScannedNumber h, m, sec, ms;
    if (!scanNumber(s, pos, h) || !scanChar(s, pos, sep) || !scanNumber(s, pos, m))
        return false;
    if (scanChar(s, pos, sep)) {
        if (!scanNumber(s, pos, sec))
            return false;
        if (scanChar(s, pos, FormatSettings::global().decimalSeparator) && !scanNumber(s, pos, ms))
            return false;
    }
    if (!QTime::isValid(h.value, m.value, sec.value, ms.value))
        return false;
    time = QTime(h.value, m.value, sec.value, ms.value);
    return true;
}

} // namespace

FormatSettings &FormatSettings::global()
{
    static FormatSettings settings;
    return settings;
}

void FormatSettings::initFromSystemLocale()
{
    const QLocale locale = QLocale::system();
    FormatSettings &s = global();
    s.dateSeparator = separatorIn(locale.dateFormat(QLocale::ShortFormat), QLatin1Char('/'));
    s.timeSeparator = separatorIn(locale.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
    const QString point = locale.decimalPoint();
    s.decimalSeparator = point.size() == 1 ? point.at(0) : QLatin1Char('.');
}

QString formatFloat(const QString &pattern, double value)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    // Integer part: count of '0' is the minimum number of digits. Decimal part: '0' is
    // a digit always shown, '#' one shown only when not a trailing zero.
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const QString intPattern = point < 0 ? pattern : pattern.left(point);
    const QString fracPattern = point < 0 ? QString() : pattern.mid(point + 1);
    const int minIntDigits = int(intPattern.count(QLatin1Char('0')));
    const int requiredDecimals = int(fracPattern.count(QLatin1Char('0')));
    const int decimals = requiredDecimals + int(fracPattern.count(QLatin1Char('#')));

    QByteArray intPart, fracPart;
    roundToDecimals(value, decimals, intPart, fracPart);
    while (fracPart.size() > requiredDecimals && fracPart.endsWith('0'))
        fracPart.chop(1);
    if (intPart == "0" && minIntDigits == 0 && !fracPart.isEmpty())
        intPart.clear();
    while (intPart.size() < minIntDigits)
        intPart.prepend('0');

    bool allZero = true;
    for (char c : intPart + fracPart) {
        if (c != '0') {
            allZero = false;
            break;
        }
    }
    QString text;
    if (value < 0 && !allZero)
        text += QLatin1Char('-');
    text += QString::fromLatin1(intPart);
    if (!fracPart.isEmpty()) {
        text += FormatSettings::global().decimalSeparator;
        text += QString::fromLatin1(fracPart);
    }
    return text;
}

QString floatToStr(double value)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    if (value == 0)
        return QStringLiteral("0");
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    QString text = QString::fromLatin1(buffer);
    // printf writes "1e+15" and "1e-05"; the general format writes "1E15" and "1E-5".
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith(QLatin1Char('-'));
        exponent.remove(0, 1);
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        text = text.left(e) + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) +
               exponent;
    }
    text.replace(QLatin1Char('.'), FormatSettings::global().decimalSeparator);
    return text;
}

double strToFloat(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QChar sep = FormatSettings::global().decimalSeparator;
    // Only the locale's decimal separator is a point; swap it for '.' before parsing.
    QString plain = trimmed;
    if (sep != QLatin1Char('.')) {
        if (plain.contains(QLatin1Char('.')))
            throw EConvertError(quoted(text) +
                                QStringLiteral(" não é um valor de ponto flutuante válido"));
        plain.replace(sep, QLatin1Char('.'));
    }
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    bool ok = number.match(plain).hasMatch();
    double value = 0;
    if (ok) {
        value = QLocale::c().toDouble(plain, &ok);
        if (!ok) {
            // QLocale refuses "1." while the text is a fine number.
            QString fixed = plain;
            fixed.replace(QRegularExpression(QStringLiteral("\\.(?=[eE]|$)")), QString());
            value = QLocale::c().toDouble(fixed, &ok);
        }
    }
    if (!ok || !std::isfinite(value))
        throw EConvertError(quoted(text) +
                            QStringLiteral(" não é um valor de ponto flutuante válido"));
    return value;
}

QString dateToStr(const QDate &date)
{
    if (!date.isValid())
        return dateToStr(serialEpoch());
    const QChar sep = FormatSettings::global().dateSeparator;
    return twoDigits(date.day()) + sep + twoDigits(date.month()) + sep +
           QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

QDate strToDate(const QString &text)
{
    int pos = 0;
    QDate date;
    if (scanDate(text, pos, date)) {
        skipBlanks(text, pos);
        if (pos == text.size())
            return date;
    }
    throw EConvertError(quoted(text) + QStringLiteral(" não é uma data válida"));
}

QString dateTimeToStr(const QDateTime &value)
{
    const QTime time = value.isValid() ? value.time() : QTime(0, 0);
    QString text = dateToStr(value.isValid() ? value.date() : serialEpoch());
    if (time != QTime(0, 0)) {
        const QChar sep = FormatSettings::global().timeSeparator;
        text += QLatin1Char(' ') + twoDigits(time.hour()) + sep + twoDigits(time.minute()) + sep +
                twoDigits(time.second());
    }
    return text;
}

QDateTime strToDateTime(const QString &text)
{
    int pos = 0;
    QDate date;
    QTime time(0, 0);
    bool ok = scanDate(text, pos, date);
    if (ok) {
        skipBlanks(text, pos);
        if (pos < text.size())
            ok = scanTime(text, pos, time);
    } else {
        // A time alone stands on the epoch day.
        pos = 0;
        date = serialEpoch();
        ok = scanTime(text, pos, time);
    }
    if (ok) {
        skipBlanks(text, pos);
        if (pos == text.size())
            return QDateTime(date, time);
    }
    throw EConvertError(quoted(text) + QStringLiteral(" não é uma data e hora válida"));
}

QDate serialEpoch()
{
    return QDate(1899, 12, 30);
}

double toSerialDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return 0;
    const double days = double(serialEpoch().daysTo(value.date()));
    const double fraction = double(value.time().msecsSinceStartOfDay()) / double(msecsPerDay);
    // Before the epoch the whole part counts days backwards while the fraction is still
    // the time of day: 29/12/1899 06:00 is -1.25, not -0.75.
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime fromSerialDateTime(double serial)
{
    if (!std::isfinite(serial))
        throw EConvertError(QStringLiteral("Operação de ponto flutuante inválida"));
    double wholeDays = std::trunc(serial);
    qint64 msecs = qint64(std::llround(std::fabs(serial - wholeDays) * double(msecsPerDay)));
    if (msecs >= msecsPerDay) {
        // Rounded up to a whole day: that is the next day away from the epoch, at midnight.
        msecs = 0;
        wholeDays += serial < 0 ? -1 : 1;
    }
    const QDate date = serialEpoch().addDays(qint64(wholeDays));
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

} // namespace tavo
