// How the writer puts answers on the wire: money amounts and dates by its own formatting, the
// very text the general formatter (RapidJSON's Writer, QDate) writes, or nothing when it
// cannot be sure; a framed answer written in place.
#include "shared/common/FormatSettings.h"
#include "shared/dataset/DataPacket.h"
#include "shared/wire/Frame.h"
#include "shared/wire/Messages.h"
#include "shared/wire/WireFormat.h"

#include <QTest>
#include <cmath>
#include <limits>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

using namespace tavo;

namespace {

QByteArray generalText(double value)
{
    rapidjson::StringBuffer sb;
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    w.Double(value);
    return QByteArray(sb.GetString(), qsizetype(sb.GetSize()));
}

QByteArray centsText(double value)
{
    char buf[kWireFormatBuffer];
    return QByteArray(buf, writeCentsText(value, buf));
}

QByteArray dateText(qint64 serialDay)
{
    char buf[kWireFormatBuffer];
    return QByteArray(buf, writeIsoDateText(serialDay, buf));
}

} // namespace

class TestWireFormat : public QObject
{
    Q_OBJECT

private slots:
    void centsAreWrittenAsTheGeneralFormatterWrites_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("expected"); // empty: left to the general formatter
        QTest::newRow("zero") << 0.0 << QByteArray("0.0");
        QTest::newRow("whole") << 100.0 << QByteArray("100.0");
        QTest::newRow("a cent") << 0.01 << QByteArray("0.01");
        QTest::newRow("ten cents") << 0.1 << QByteArray("0.1");
        QTest::newRow("cents") << 1011.11 << QByteArray("1011.11");
        QTest::newRow("negative") << -159.98 << QByteArray("-159.98");
        QTest::newRow("negative tens") << -0.5 << QByteArray("-0.5");
        QTest::newRow("largest taken") << 99999999999.99 << QByteArray("99999999999.99");
        QTest::newRow("minus zero") << -0.0 << QByteArray();
        QTest::newRow("a third") << 1.0 / 3.0 << QByteArray();
        QTest::newRow("sum off by a bit") << 0.1 + 0.2 << QByteArray();
        QTest::newRow("ten-thousandths") << 12345678.9999 << QByteArray();
        QTest::newRow("half a cent") << 0.005 << QByteArray();
        QTest::newRow("beyond 1e13") << 1e14 << QByteArray();
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << QByteArray();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QByteArray();
    }
    void centsAreWrittenAsTheGeneralFormatterWrites()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, expected);
        QCOMPARE(centsText(value), expected);
        if (!expected.isEmpty())
            QCOMPARE(expected, generalText(value));
    }

    // Every amount of a few thousand reais and a spread up to 1e13: taken, and written as
    // the general formatter writes it, so the reader gets the very same double.
    void everyWholeCentMatchesTheGeneralText()
    {
        auto check = [](qint64 cents) {
            const double value = double(cents) / 100.0;
            const QByteArray text = centsText(value);
            if (text.isEmpty() || text != generalText(value))
                QFAIL(qPrintable(
                    QStringLiteral("%1 cents: \"%2\", expected \"%3\"")
                        .arg(cents)
                        .arg(QString::fromLatin1(text), QString::fromLatin1(generalText(value)))));
        };
        for (qint64 cents = -500000; cents <= 500000; ++cents)
            check(cents);
        for (qint64 cents = 1; cents < 1000000000000000; cents = cents * 3 + 7) {
            check(cents);
            check(-cents - 1);
        }
    }

    void datesAreWrittenAsQDateWritesThem()
    {
        const qint64 first = serialEpoch().daysTo(QDate(1, 1, 1));
        const qint64 last = serialEpoch().daysTo(QDate(9999, 12, 31));
        auto expected = [](qint64 day) {
            return serialEpoch().addDays(day).toString(Qt::ISODate).toLatin1();
        };
        for (qint64 day = first; day <= last; day += (day > -200000 && day < 100000) ? 1 : 37)
            if (dateText(day) != expected(day))
                QFAIL(qPrintable(QStringLiteral("serial day %1: %2, expected %3")
                                     .arg(day)
                                     .arg(QString::fromLatin1(dateText(day)),
                                          QString::fromLatin1(expected(day)))));
        QCOMPARE(dateText(first), QByteArray("0001-01-01"));
        QCOMPARE(dateText(last), QByteArray("9999-12-31"));
        QCOMPARE(dateText(0), QByteArray("1899-12-30"));
        QCOMPARE(dateText(first - 1), QByteArray()); // year 0 and before: the general way
        QCOMPARE(dateText(last + 1), QByteArray());
    }

    // The answer written in place behind its header is byte for byte the frame of the
    // answer, whether the packet's room was guessed short (long texts), long, or not needed,
    // its texts repeating down the rows (each written once, then copied) or each its own.
    void aFramedAnswerIsTheFrameOfTheAnswer_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("textLength");
        QTest::addColumn<int>("distinctTexts"); // 0: every row its own
        QTest::newRow("no packet rows") << 0 << 0 << 0;
        QTest::newRow("short values, few texts") << 3000 << 1 << 5;
        QTest::newRow("every text its own") << 500 << 3 << 0;
        QTest::newRow("values longer than the room") << 300 << 2000 << 3;
    }
    void aFramedAnswerIsTheFrameOfTheAnswer()
    {
        QFETCH(int, rows);
        QFETCH(int, textLength);
        QFETCH(int, distinctTexts);
        DataPacket p(FieldDefs{{QStringLiteral("T"), FieldType::Memo},
                               {QStringLiteral("V"), FieldType::Float},
                               {QStringLiteral("D"), FieldType::Date}});
        p.resize(rows);
        for (int r = 0; r < rows; ++r) {
            const int text = distinctTexts ? r % distinctTexts : r;
            if (r % 7 != 6) // and a null now and then
                p.setValue(r, 0,
                           QString(textLength, QLatin1Char('a')) + QString::number(text) +
                               QStringLiteral("é\"\n"));
            p.setValue(r, 1, r * 1.25);
            p.setValue(r, 2, QDate(2025, 1, 1).addDays(r));
        }
        Response answer;
        answer.handle = 7;
        answer.values = {WireValue{ValueKind::String, QStringLiteral("6001")},
                         WireValue{ValueKind::Variant, QVariant::fromValue(p)}};
        const QByteArray payload = encodeResponse(answer);
        QCOMPARE(encodeResponseFrame(answer), encodeFrame(payload));
        QCOMPARE(decodeResponse(payload).values.at(1).data.value<DataPacket>(), p);
    }
};

QTEST_GUILESS_MAIN(TestWireFormat)
#include "tst_wire_format.moc"
