#include "WireFormat.h"

#include <cmath>
#include <cstdint>

namespace tavo {

namespace {

// Writes the decimal digits of `n` ending just before `end`; returns where they start.
char *digitsBefore(char *end, std::uint64_t n)
{
    do {
        *--end = char('0' + n % 10);
        n /= 10;
    } while (n != 0);
    return end;
}

// `n` digits at `s` as a number; false if any is not a digit.
bool readDigits(const char *s, int n, int &out)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

bool isValidDate(int y, int m, int d)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1) // no year 0, as for QDate
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + (m == 2 && leap);
}

// The serial day of 1970-01-01, where the civil-date arithmetic below counts from.
constexpr qint64 kUnixEpochSerial = 25569;

} // namespace

int writeCentsText(double value, char *out)
{
    const double scaled = value * 100.0;
    if (!(std::fabs(scaled) < 1e15))
        return 0;
    const long long cents = std::llround(scaled);
    // The text of cents/100 reads back as the double nearest that decimal, and so does the
    // division: equal here means the text names `value` exactly. Whole cents are exact in
    // a double below 2^53, and a cent is wider than a double's step below 1e13, so no
    // shorter text names the same double.
    if (double(cents) / 100.0 != value || (cents == 0 && std::signbit(value)))
        return 0;
    const std::uint64_t magnitude = std::uint64_t(cents < 0 ? -cents : cents);
    char buf[kWireFormatBuffer];
    char *const end = buf + sizeof buf;
    char *p = end;
    const unsigned fraction = unsigned(magnitude % 100);
    if (fraction == 0) {
        *--p = '0'; // "100.0", as RapidJSON writes a whole number
    } else if (fraction % 10 == 0) {
        *--p = char('0' + fraction / 10);
    } else {
        *--p = char('0' + fraction % 10);
        *--p = char('0' + fraction / 10);
    }
    *--p = '.';
    p = digitsBefore(p, magnitude / 100);
    if (cents < 0)
        *--p = '-';
    const int n = int(end - p);
    for (int i = 0; i < n; ++i)
        out[i] = p[i];
    return n;
}

int writeIsoDateText(qint64 serialDay, char *out)
{
    // Serial days of 0001-01-01 and 9999-12-31.
    constexpr qint64 kFirst = -693593;
    constexpr qint64 kLast = 2958465;
    if (serialDay < kFirst || serialDay > kLast)
        return 0;
    // Civil date of a day count from 1970-01-01 (proleptic Gregorian, as QDate counts),
    // after Howard Hinnant's days_from_civil inverse.
    const qint64 z = serialDay - kUnixEpochSerial + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const int year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
    out[0] = char('0' + year / 1000);
    out[1] = char('0' + year / 100 % 10);
    out[2] = char('0' + year / 10 % 10);
    out[3] = char('0' + year % 10);
    out[4] = '-';
    out[5] = char('0' + month / 10);
    out[6] = char('0' + month % 10);
    out[7] = '-';
    out[8] = char('0' + day / 10);
    out[9] = char('0' + day % 10);
    return 10;
}

bool readIsoDateText(const char *text, qsizetype size, qint64 &serialDay)
{
    int y, m, d;
    if (size < 10 || text[4] != '-' || text[7] != '-' || !readDigits(text, 4, y) ||
        !readDigits(text + 5, 2, m) || !readDigits(text + 8, 2, d) || !isValidDate(y, m, d))
        return false;
    // Days from 1970-01-01 (Howard Hinnant's days_from_civil), as QDate counts them.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    serialDay = qint64(era) * 146097 + doe - 719468 + kUnixEpochSerial;
    return true;
}

} // namespace tavo
