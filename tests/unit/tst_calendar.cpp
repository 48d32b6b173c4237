// Easter, the national holidays that close the banks, working days and the date forms
// users type.
#include "service/Calendar.h"

#include <QTest>

using namespace tavo::server;

class TestCalendar : public QObject
{
    Q_OBJECT

private slots:
    void easter_data();
    void easter();
    void movableHolidays_data();
    void movableHolidays();
    void nextBusinessDayAsksEachYearOnce();
    void userDates_data();
    void userDates();
};

// The rows span several centuries and include both the earliest and the latest Easter Sunday the
// calendar allows.
void TestCalendar::easter_data()
{
    QTest::addColumn<QDate>("easter");
    for (const QDate &d :
         {QDate(1818, 3, 22), QDate(1943, 4, 25), QDate(2000, 4, 23), QDate(2008, 3, 23),
          QDate(2011, 4, 24), QDate(2019, 4, 21), QDate(2024, 3, 31), QDate(2025, 4, 20),
          QDate(2026, 4, 5), QDate(2038, 4, 25), QDate(2285, 3, 22)})
        QTest::newRow(qPrintable(d.toString(Qt::ISODate))) << d;
}

void TestCalendar::easter()
{
    QFETCH(QDate, easter);
    // Only the year is passed, and the whole date must come back.
    QCOMPARE(easterSunday(easter.year()), easter);
}

void TestCalendar::movableHolidays_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("holiday");
    // With Easter 2025 on its 20 April row, the expected days sit 48 and 47 days before it, 2 days
    // before it, and 60 days after it. The days next to them, Ash Wednesday and Holy Thursday,
    // must not count.
    QTest::newRow("carnival Monday 2025") << QDate(2025, 3, 3) << true;
    QTest::newRow("carnival Tuesday 2025") << QDate(2025, 3, 4) << true;
    QTest::newRow("Ash Wednesday 2025") << QDate(2025, 3, 5) << false;
    QTest::newRow("Good Friday 2025") << QDate(2025, 4, 18) << true;
    QTest::newRow("Holy Thursday 2025") << QDate(2025, 4, 17) << false;
    QTest::newRow("Corpus Christi 2025") << QDate(2025, 6, 19) << true;
    // The 2024 rows move with that year's earlier Easter, so the offsets are checked for more than
    // one year.
    QTest::newRow("Corpus Christi 2024") << QDate(2024, 5, 30) << true;
    QTest::newRow("carnival Tuesday 2024") << QDate(2024, 2, 13) << true;
    // Fixed-date national holidays in a year far from the Easter rows. Christmas Eve is a working
    // day.
    QTest::newRow("Independence") << QDate(2030, 9, 7) << true;
    QTest::newRow("Aparecida") << QDate(2030, 10, 12) << true;
    QTest::newRow("Finados") << QDate(2030, 11, 2) << true;
    QTest::newRow("Christmas Eve") << QDate(2030, 12, 24) << false;
}

void TestCalendar::movableHolidays()
{
    QFETCH(QDate, day);
    QFETCH(bool, holiday);
    QCOMPARE(isNationalHoliday(day), holiday);
}

void TestCalendar::nextBusinessDayAsksEachYearOnce()
{
    QList<int> asked;
    // Records each year the calendar asks about. In 2027, the 4th and 5th of January are municipal
    // holidays.
    const MunicipalHolidays municipal = [&](int year) {
        asked << year;
        return year == 2027 ? QList<QDate>{QDate(2027, 1, 4), QDate(2027, 1, 5)} : QList<QDate>{};
    };
    // 31/12/2026 Thu is a working day; from 01/01/2027: holiday, weekend, two municipal days.
    QCOMPARE(nextBusinessDay(QDate(2026, 12, 31), municipal), QDate(2026, 12, 31));
    asked.clear();
    // The start day is a Saturday, so the answer skips the weekend to the Monday.
    QCOMPARE(nextBusinessDay(QDate(2026, 12, 26), municipal), QDate(2026, 12, 28));
    // Day 1 is a national holiday, days 2 and 3 fall on the weekend and days 4 and 5 are municipal
    // holidays, so day 6 is the first working day.
    QCOMPARE(nextBusinessDay(QDate(2027, 1, 1), municipal), QDate(2027, 1, 6));
    // Each of the two calls asked about its year once, although the second one tests six days of
    // 2027.
    QCOMPARE(asked, (QList<int>{2026, 2027}));
    // isHoliday adds the municipal days to the national ones.
    QVERIFY(isHoliday(QDate(2027, 1, 5), municipal));
    QVERIFY(!isHoliday(QDate(2027, 1, 6), municipal));
}

void TestCalendar::userDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("dd/mm/yyyy") << "10/03/2026" << QDate(2026, 3, 10);
    QTest::newRow("d/m/yyyy") << "1/2/2026" << QDate(2026, 2, 1);
    QTest::newRow("blanks around") << " 10/03/2026 " << QDate(2026, 3, 10);
    QTest::newRow("ISO") << "2026-03-10" << QDate(2026, 3, 10);
    // The 29th of February is valid only in a leap year, so 2028 parses and 2027 does not.
    QTest::newRow("29/02 in a leap year") << "29/02/2028" << QDate(2028, 2, 29);
    QTest::newRow("29/02 otherwise") << "29/02/2027" << QDate();
    QTest::newRow("31/02") << "31/02/2026" << QDate();
    // Two-digit years are refused rather than guessed.
    QTest::newRow("two-digit year") << "10/03/26" << QDate();
    QTest::newRow("empty") << "" << QDate();
    QTest::newRow("text") << "amanhã" << QDate();
}

void TestCalendar::userDates()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(parseUserDate(text), date);
    // Every valid date must also survive formatUserDate followed by parseUserDate unchanged.
    if (date.isValid())
        QCOMPARE(parseUserDate(formatUserDate(date)), date);
}

QTEST_GUILESS_MAIN(TestCalendar)
#include "tst_calendar.moc"
