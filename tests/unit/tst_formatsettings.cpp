/*
 * Checks the text conversions for numbers and dates against the global FormatSettings. Most tests
 * set its date and decimal separators through SeparatorsScope, which saves the whole settings
 * object and writes it back on destruction, so separators cannot leak between tests. Data-driven
 * pairs cover the formatFloat patterns and rounding, the floatToStr switch to scientific form, and
 * what strToFloat and strToDate accept. On refusal they check the exact EConvertError message.
 * Further tests cover two-digit years relative to today, date-time text, and the serial date-time
 * round trip in both directions.
 */
#include "shared/common/Exceptions.h"
#include "shared/common/FormatSettings.h"

#include <QTest>

#include <limits>

using namespace tavo;

// Sets the separators for one test and puts the previous ones back.
class SeparatorsScope
{
public:
    // m_saved is copied in the initializer, before the assignments below, so it holds the settings
    // in force before the scope.
    SeparatorsScope(QChar date, QChar decimal) : m_saved(FormatSettings::global())
    {
        FormatSettings::global().dateSeparator = date;
        FormatSettings::global().decimalSeparator = decimal;
    }
    // Assigns the whole saved object back, restoring every setting, not only the two separators.
    ~SeparatorsScope() { FormatSettings::global() = m_saved; }

private:
    FormatSettings m_saved;
};

class TestFormatSettings : public QObject
{
    Q_OBJECT

private slots:
    void formatFloat_data();
    void formatFloat();
    void formatFloatUsesDecimalSeparator();

    void floatToStr_data();
    void floatToStr();

    void strToFloat_data();
    void strToFloat();

    void strToDate_data();
    void strToDate();
    void twoDigitYearsFallWithinFiftyYearsOfToday();
    void dateTextFollowsTheLocaleSeparator();

    void dateTimeText();

    void serialDateTime_data();
    void serialDateTime();
};

// Rounding is half away from zero on the decimal value as written: 0.125 gives 0.13, -0.125 gives
// -0.13, and 1.005 gives 1.01. A result that rounds to zero loses its sign, as with -0.001 and
// -0.4.
void TestFormatSettings::formatFloat_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("two decimals") << "0.00" << 1234.5 << "1234.50";
    QTest::newRow("no thousands separator") << "0.00" << 1234567.891 << "1234567.89";
    QTest::newRow("half up") << "0.00" << 0.125 << "0.13";
    QTest::newRow("half away from zero, negative") << "0.00" << -0.125 << "-0.13";
    // 2.675 is stored as 2.67499999...; the money view of it is still 2.675.
    QTest::newRow("decimal half of a binary fraction") << "0.00" << 2.675 << "2.68";
    QTest::newRow("1.005") << "0.00" << 1.005 << "1.01";
    // 9.995 carries into the integer part and gives 10.00, one more integer digit.
    QTest::newRow("carry into integer") << "0.00" << 9.995 << "10.00";
    QTest::newRow("carry from zero") << "0.00" << 0.999 << "1.00";
    QTest::newRow("no negative zero") << "0.00" << -0.001 << "0.00";
    QTest::newRow("negative zero itself") << "0.00" << -0.0 << "0.00";
    QTest::newRow("small value") << "0.00" << 0.01 << "0.01";
    QTest::newRow("three decimals") << "0.000" << 12.3456 << "12.346";
    QTest::newRow("three decimals, padded") << "0.000" << 0.5 << "0.500";
    QTest::newRow("integer") << "0" << 2.5 << "3";
    QTest::newRow("integer, negative half") << "0" << -2.5 << "-3";
    QTest::newRow("integer, negative to zero") << "0" << -0.4 << "0";
    QTest::newRow("large") << "0.00" << 123456789012.345 << "123456789012.35";
    // With "#", trailing decimals are optional, so 1.5 prints one decimal instead of two.
    QTest::newRow("optional decimals") << "0.##" << 1.5 << "1.5";
}

void TestFormatSettings::formatFloat()
{
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, expected);
    // '.' is the decimal separator here, matching the expected strings in the table.
    SeparatorsScope scope(QLatin1Char('/'), QLatin1Char('.'));
    QCOMPARE(tavo::formatFloat(pattern, value), expected);
}

void TestFormatSettings::formatFloatUsesDecimalSeparator()
{
    SeparatorsScope scope(QLatin1Char('/'), QLatin1Char(','));
    QCOMPARE(tavo::formatFloat(QStringLiteral("0.00"), 1234.5), QStringLiteral("1234,50"));
    // The "0" pattern rounds 1234.5 to 1235 and prints no separator at all.
    QCOMPARE(tavo::formatFloat(QStringLiteral("0"), 1234.5), QStringLiteral("1235"));
}

// Expectations use ',' as decimal separator. At most fifteen significant digits are kept and
// trailing zeros dropped, so 0.30000000000000004 shows as "0,3". Fixed form lasts up to
// 999999999999999. 1e15 and anything below 0.0001 switch to an E form with no plus sign.
void TestFormatSettings::floatToStr_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("integer") << 150.0 << "150";
    QTest::newRow("shortest") << 0.1 << "0,1";
    QTest::newRow("sum with binary noise") << (0.1 + 0.2) << "0,3";
    QTest::newRow("fifteen digits") << 123456789.123456 << "123456789,123456";
    QTest::newRow("negative") << -12.5 << "-12,5";
    QTest::newRow("last fixed power") << 999999999999999.0 << "999999999999999";
    QTest::newRow("first scientific power") << 1e15 << "1E15";
    QTest::newRow("scientific mantissa") << 1.5e20 << "1,5E20";
    QTest::newRow("smallest fixed") << 0.0001 << "0,0001";
    QTest::newRow("small scientific") << 0.00001 << "1E-5";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "NAN";
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << "-INF";
}

void TestFormatSettings::floatToStr()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    SeparatorsScope scope(QLatin1Char('/'), QLatin1Char(','));
    QCOMPARE(tavo::floatToStr(value), expected);
}

// Blanks around the text are ignored, and an exponent and a trailing separator are accepted. A
// point, thousands grouping, empty text, letters and a second separator are refused.
void TestFormatSettings::strToFloat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("expected");

    QTest::newRow("decimal comma") << "12,5" << true << 12.5;
    QTest::newRow("blanks around") << "  -3,25 " << true << -3.25;
    QTest::newRow("integer") << "42" << true << 42.0;
    QTest::newRow("exponent") << "1,5E3" << true << 1500.0;
    QTest::newRow("trailing separator") << "7," << true << 7.0;
    QTest::newRow("point is not the separator") << "12.5" << false << 0.0;
    QTest::newRow("thousands separator") << "1.234,5" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("two separators") << "1,2,3" << false << 0.0;
}

void TestFormatSettings::strToFloat()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, expected);
    SeparatorsScope scope(QLatin1Char('/'), QLatin1Char(','));
    if (valid) {
        QCOMPARE(tavo::strToFloat(text), expected);
        return;
    }
    // Refused rows must throw, and the message must embed the input text as given, blanks
    // included.
    try {
        tavo::strToFloat(text);
        QFAIL("no EConvertError");
    } catch (const EConvertError &e) {
        QCOMPARE(e.message(),
                 QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(text));
    }
}

// Fields are day, then month, then year, with '/' as separator. One-digit fields and surrounding
// blanks are accepted, and impossible dates are refused.
void TestFormatSettings::strToDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected"); // invalid: refused

    QTest::newRow("full") << "05/03/2025" << QDate(2025, 3, 5);
    QTest::newRow("day first, not month") << "12/01/2025" << QDate(2025, 1, 12);
    QTest::newRow("single digits") << "5/3/2025" << QDate(2025, 3, 5);
    QTest::newRow("blanks around") << " 05/03/2025 " << QDate(2025, 3, 5);
    QTest::newRow("leap day") << "29/02/2024" << QDate(2024, 2, 29);
    QTest::newRow("31 February") << "31/02/2025" << QDate();
    QTest::newRow("29 February, common year") << "29/02/2025" << QDate();
    // 13 in the second field is refused, so there is no month-first fallback.
    QTest::newRow("month 13") << "01/13/2025" << QDate();
    QTest::newRow("day zero") << "00/01/2025" << QDate();
    QTest::newRow("wrong separator") << "05-03-2025" << QDate();
    QTest::newRow("trailing text") << "05/03/2025x" << QDate();
    QTest::newRow("empty") << "" << QDate();
    QTest::newRow("year of five digits") << "05/03/20250" << QDate();
}

void TestFormatSettings::strToDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    SeparatorsScope scope(QLatin1Char('/'), QLatin1Char(','));
    if (expected.isValid()) {
        QCOMPARE(tavo::strToDate(text), expected);
        return;
    }
    try {
        const QDate got = tavo::strToDate(text);
        // Prints the date that was wrongly produced, in ISO form, to show what was accepted.
        QFAIL(qPrintable(QStringLiteral("accepted as ") + got.toString(Qt::ISODate)));
    } catch (const EConvertError &e) {
        QCOMPARE(e.message(), QStringLiteral("'%1' não é uma data válida").arg(text));
    }
}

// With 2025 as the current year, ahead is 35 and gives 2035. behind is (2025 - 60 + 100) % 100 =
// 65 and gives 2065, that is thisYear + 40, not 1965, sixty years back.
void TestFormatSettings::twoDigitYearsFallWithinFiftyYearsOfToday()
{
    const int thisYear = QDate::currentDate().year();
    const int ahead = (thisYear + 10) % 100;
    // Adding 100 before % keeps the operand non-negative, since % on a negative int gives a
    // negative result.
    const int behind = (thisYear - 60 + 100) % 100;
    const QString aheadText = QStringLiteral("01/06/%1").arg(ahead, 2, 10, QLatin1Char('0'));
    const QString behindText = QStringLiteral("01/06/%1").arg(behind, 2, 10, QLatin1Char('0'));
    QCOMPARE(tavo::strToDate(aheadText).year(), thisYear + 10);
    QCOMPARE(tavo::strToDate(behindText).year(), thisYear + 40);
    // Day and month alone take the current year.
    QCOMPARE(tavo::strToDate(QStringLiteral("01/06")), QDate(thisYear, 6, 1));
}

void TestFormatSettings::dateTextFollowsTheLocaleSeparator()
{
    SeparatorsScope scope(QLatin1Char('.'), QLatin1Char(','));
    QCOMPARE(tavo::dateToStr(QDate(2025, 3, 5)), QStringLiteral("05.03.2025"));
    QCOMPARE(tavo::strToDate(QStringLiteral("5.3.2025")), QDate(2025, 3, 5));
    // The '/' form is refused once '.' is the separator, so parsing does not fall back to other
    // separators.
    QVERIFY_THROWS_EXCEPTION(EConvertError, tavo::strToDate(QStringLiteral("05/03/2025")));
}

// Midnight prints as the date alone, and other times as zero-padded HH:mm:ss. Parsing accepts the
// seconds or the whole time left out, and refuses hour 25.
void TestFormatSettings::dateTimeText()
{
    SeparatorsScope scope(QLatin1Char('/'), QLatin1Char(','));
    QCOMPARE(tavo::dateTimeToStr(QDateTime(QDate(2025, 3, 5), QTime(0, 0))),
             QStringLiteral("05/03/2025"));
    QCOMPARE(tavo::dateTimeToStr(QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9))),
             QStringLiteral("05/03/2025 14:07:09"));
    QCOMPARE(tavo::strToDateTime(QStringLiteral("05/03/2025 14:07:09")),
             QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9)));
    QCOMPARE(tavo::strToDateTime(QStringLiteral("05/03/2025 14:07")),
             QDateTime(QDate(2025, 3, 5), QTime(14, 7)));
    QCOMPARE(tavo::strToDateTime(QStringLiteral("05/03/2025")),
             QDateTime(QDate(2025, 3, 5), QTime(0, 0)));
    QVERIFY_THROWS_EXCEPTION(EConvertError,
                             tavo::strToDateTime(QStringLiteral("05/03/2025 25:00")));
}

// The whole part counts days from 1899-12-30 and the fraction is the time of day, so 1900-01-01 is
// 2.0 and 18:00 adds 0.75. 1899-12-28 18:00 is day -2 with 0.75, so its serial is -2.75, not
// -1.25.
void TestFormatSettings::serialDateTime_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<double>("serial");

    QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    QTest::newRow("noon of the epoch") << QDateTime(QDate(1899, 12, 30), QTime(12, 0)) << 0.5;
    QTest::newRow("1900-01-01") << QDateTime(QDate(1900, 1, 1), QTime(0, 0)) << 2.0;
    QTest::newRow("2025-03-05 18:00") << QDateTime(QDate(2025, 3, 5), QTime(18, 0)) << 45721.75;
    // Before the epoch the whole part counts back while the fraction stays the time of day.
    QTest::newRow("day before the epoch, 06:00")
        << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
    QTest::newRow("two days before, 18:00")
        << QDateTime(QDate(1899, 12, 28), QTime(18, 0)) << -2.75;
    QTest::newRow("day before, midnight") << QDateTime(QDate(1899, 12, 29), QTime(0, 0)) << -1.0;
}

void TestFormatSettings::serialDateTime()
{
    QFETCH(QDateTime, value);
    QFETCH(double, serial);
    QCOMPARE(tavo::toSerialDateTime(value), serial);
    // Both directions must match exactly, so no rounding drift is allowed at these values.
    QCOMPARE(tavo::fromSerialDateTime(serial), value);
}

QTEST_GUILESS_MAIN(TestFormatSettings)
#include "tst_formatsettings.moc"
