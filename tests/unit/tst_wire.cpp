// Frames, tagged values and data packets on the wire.
#include "shared/common/FormatSettings.h"
#include "shared/dataset/DataPacket.h"
#include "shared/wire/Frame.h"
#include "shared/wire/MemoryBudget.h"
#include "shared/wire/Messages.h"

#include <QTest>
#include <QtEndian>

#include <cmath>

using namespace tavo;

namespace {

// Builds a three-row packet with one field of each FieldType. Row 0 fills every column with a
// boundary value, row 1 stays null throughout, and row 2 holds an empty string and an empty blob,
// so that empty can be told apart from null. The round-trip tests encode and decode it and compare
// it with ==.
DataPacket everyKind()
{
    // Only S and F are given a size (10 and 3). F's size of 3 is why the six-letter text set below
    // reads back as "ABC", which packetRoundTripKeepsEveryKindAndNull checks before encoding.
    DataPacket p(FieldDefs{{QStringLiteral("S"), FieldType::String, 10, false},
                           {QStringLiteral("F"), FieldType::FixedChar, 3, true},
                           {QStringLiteral("M"), FieldType::Memo},
                           {QStringLiteral("I"), FieldType::Integer},
                           {QStringLiteral("R"), FieldType::Float},
                           {QStringLiteral("C"), FieldType::Currency},
                           {QStringLiteral("B"), FieldType::Boolean},
                           {QStringLiteral("D"), FieldType::Date},
                           {QStringLiteral("T"), FieldType::DateTime},
                           {QStringLiteral("X"), FieldType::Blob}});
    const int r0 = p.appendRow();
    // Non-ASCII letters, double quotes, a backslash and a slash: each has to survive the JSON
    // escaping on the way out and back.
    p.setValue(r0, 0, QStringLiteral("Açúcar \"ç\" \\ /"));
    p.setValue(r0, 1, QStringLiteral("ABCDEF")); // cut to 3
    // 5000 characters, far longer than any sized field, so a memo must not be cut.
    p.setValue(r0, 2, QString(5000, QLatin1Char('m')));
    // The lowest 32-bit int is written as -2147483647 - 1 because the literal 2147483648 does not
    // fit an int, and negating it would not give an int.
    p.setValue(r0, 3, -2147483647 - 1);
    // 0.1 + 0.2 is 0.30000000000000004, which reads back equal only if the writer emits enough
    // digits.
    p.setValue(r0, 4, 0.1 + 0.2);
    // Four decimals: the test below expects the currency column to hold 123456789999, the amount
    // times 10000 as an integer.
    p.setValue(r0, 5, 12345678.9999);
    p.setValue(r0, 6, true);
    // One day before 1899-12-30, which tst_wire_format shows to be serial day 0, so this date has
    // a negative serial.
    p.setValue(r0, 7, QDate(1899, 12, 29));
    // The last millisecond of a day, so rounding the fraction must not carry into the next day.
    p.setValue(r0, 8, QDateTime(QDate(2026, 12, 12), QTime(23, 59, 59, 999)));
    // The length 7 is passed explicitly because the leading NUL byte would otherwise end the
    // literal at once.
    p.setValue(r0, 9, QByteArray("\x00\x01\xff%PDF", 7));
    // The row is appended and never set, so every cell of row 1 stays null.
    p.appendRow(); // all null
    const int r2 = p.appendRow();
    // A QString built from an empty literal is empty but not null, and row 2 checks that the two
    // stay apart after the round trip.
    p.setValue(r2, 0, QString(QLatin1String(""))); // empty text is not null
    p.setValue(r2, 9, QByteArray(""));
    return p;
}

} // namespace

// Covers frame parsing, packet and request round trips, refusal of malformed or oversized peer
// input, number and text decoding, and JSON member order and duplicates.
class TestWire : public QObject
{
    Q_OBJECT

private slots:
    // encodeFrame("{}") gives 6 bytes, a 4-byte length header and the 2-byte payload: left(3) cuts
    // the header short and left(5) cuts the payload short. frameSize is expected to be 0 in every
    // row that is not Ok.
    void frames_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("frameSize");
        QByteArray ok = encodeFrame("{}");
        QTest::newRow("empty buffer") << QByteArray() << int(FrameParse::Incomplete) << 0;
        QTest::newRow("partial header") << ok.left(3) << int(FrameParse::Incomplete) << 0;
        QTest::newRow("partial payload") << ok.left(5) << int(FrameParse::Incomplete) << 0;
        QTest::newRow("whole") << ok << int(FrameParse::Ok) << 6;
        // Bytes of a following frame do not change the result: only the first frame's 6 bytes are
        // reported.
        QTest::newRow("whole and the next begun") << ok + ok.left(2) << int(FrameParse::Ok) << 6;
        QByteArray huge(4, 0);
        // A big-endian header announcing one byte over kDefaultMaxFrame is refused on the header
        // alone, with no payload present.
        qToBigEndian<quint32>(kDefaultMaxFrame + 1, huge.data());
        QTest::newRow("over the limit") << huge << int(FrameParse::BadRequest) << 0;
        // A header of zero length is a bad request, not an empty frame.
        QTest::newRow("zero length") << QByteArray(4, 0) << int(FrameParse::BadRequest) << 0;
    }

    void frames()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(int, status);
        QFETCH(int, frameSize);
        const FrameParse f = parseFrame(buffer);
        // Both are compared as int because the data columns were declared int.
        QCOMPARE(int(f.status), status);
        QCOMPARE(int(f.frameSize), frameSize);
    }

    void packetRoundTripKeepsEveryKindAndNull()
    {
        const DataPacket p = everyKind();
        // The fixed-char field already cut its value when it was set, before any encoding.
        QCOMPARE(p.value(0, 1).toString(), QStringLiteral("ABC"));
        const DataPacket back = decodePacket(encodePacket(p));
        QCOMPARE(back.fields(), p.fields());
        QCOMPARE(back.rowCount(), 3);
        // Row 1 is null in every column and row 0 matches the original column by column, so a
        // failure names the column.
        for (int c = 0; c < p.fieldCount(); ++c) {
            QVERIFY(back.isNull(1, c));
            QCOMPARE(back.value(0, c), p.value(0, c));
        }
        // Currency is carried as an integer scaled by 10000: 12345678.9999 becomes 123456789999,
        // with no rounding through a double.
        QCOMPARE(back.column(5).ints[0], 123456789999LL); // currency exact
        // Row 2's empty string (column 0) and empty blob (column 9) must come back as values, not
        // nulls.
        QVERIFY(!back.isNull(2, 0));
        QCOMPARE(back.value(2, 0).toString(), QString());
        QVERIFY(!back.isNull(2, 9));
        QVERIFY(back == p);
    }

    void valuesRoundTripInRequests()
    {
        Request r;
        r.op = Request::Op::Execute;
        r.handle = 42;
        // One value per case: extremes such as 1e-300 and a currency of -(2^63 - 1), a negative
        // DateTime, a packet under both the Variant and DataSet kinds, bytes, a null Variant, a
        // nested empty array, and a null under the String kind.
        r.values = {
            WireValue{ValueKind::String, QStringLiteral("ção")},
            WireValue{ValueKind::Integer, -7},
            WireValue{ValueKind::Boolean, true},
            WireValue{ValueKind::Double, 1e-300},
            WireValue{ValueKind::Currency, QVariant::fromValue(Currency{-9223372036854775807LL})},
            WireValue{ValueKind::DateTime, -1.25},
            WireValue{ValueKind::Variant, QVariant::fromValue(everyKind())},
            WireValue{ValueKind::Variant, QVariant(QByteArray("bytes"))},
            WireValue{ValueKind::Variant, QVariant()},
            WireValue{ValueKind::DataSet, QVariant::fromValue(everyKind())},
            WireValue{ValueKind::JSONArray, QJsonArray{1, QStringLiteral("a"), QJsonArray{}}},
            WireValue{ValueKind::String, QVariant()}};
        const Request back = decodeRequest(encodeRequest(r));
        QCOMPARE(back.handle, 42);
        QCOMPARE(back.values.size(), r.values.size());
        for (int i = 0; i < r.values.size(); ++i) {
            QCOMPARE(back.values[i].kind, r.values[i].kind);
            // Packets and Currency are compared after taking out their typed values; every other
            // value is compared as a QVariant.
            if (r.values[i].data.userType() == qMetaTypeId<DataPacket>())
                QVERIFY(back.values[i].data.value<DataPacket>() ==
                        r.values[i].data.value<DataPacket>());
            else if (r.values[i].kind == ValueKind::Currency)
                QCOMPARE(back.values[i].data.value<Currency>(), r.values[i].data.value<Currency>());
            else
                QCOMPARE(back.values[i].data, r.values[i].data);
        }
    }

    // Each row must make decodePacket throw WireError. 4294967296 is 2^32, one past the 32-bit
    // range; the 31st of February is not a calendar date; "@@@" is not base64.
    void malformedPacketsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not JSON") << QByteArray("{\"fields\":[");
        QTest::newRow("no rows") << QByteArray("{\"fields\":[]}");
        QTest::newRow("unknown type")
            << QByteArray("{\"fields\":[{\"name\":\"A\",\"type\":\"money\"}],\"rows\":[]}");
        QTest::newRow("short row")
            << QByteArray("{\"fields\":[{\"name\":\"A\",\"type\":\"integer\"}],\"rows\":[[]]}");
        QTest::newRow("text in integer") << QByteArray(
            "{\"fields\":[{\"name\":\"A\",\"type\":\"integer\"}],\"rows\":[[\"1\"]]}");
        QTest::newRow("integer over 32 bits") << QByteArray(
            "{\"fields\":[{\"name\":\"A\",\"type\":\"integer\"}],\"rows\":[[4294967296]]}");
        QTest::newRow("31 February") << QByteArray(
            "{\"fields\":[{\"name\":\"A\",\"type\":\"date\"}],\"rows\":[[\"2025-02-31\"]]}");
        QTest::newRow("bad base64")
            << QByteArray("{\"fields\":[{\"name\":\"A\",\"type\":\"blob\"}],\"rows\":[[\"@@@\"]]}");
        QTest::newRow("negative size") << QByteArray(
            "{\"fields\":[{\"name\":\"A\",\"type\":\"string\",\"size\":-1}],\"rows\":[]}");
        QTest::newRow("nameless field")
            << QByteArray("{\"fields\":[{\"name\":\"\",\"type\":\"string\"}],\"rows\":[]}");
    }

    void malformedPacketsAreRefused()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(WireError, decodePacket(json));
    }

    void nestingAndMemoryFromAPeerAreBounded()
    {
        // Builds an execute request whose only value is a jsonarray made of depth nested empty
        // arrays.
        auto execute = [](int depth) {
            return "{\"op\":\"execute\",\"handle\":1,\"values\":[{\"k\":\"jsonarray\",\"v\":" +
                   QByteArray(depth, '[') + QByteArray(depth, ']') + "}]}";
        };
        // The message itself takes three levels; its value may take the rest.
        const Request r = decodeRequest(execute(kMaxJsonDepth - 3));
        QCOMPARE(r.values.size(), 1);
        try {
            // One level more than the accepted case. The check matches the error text, so the
            // wording of that message is part of what this test fixes.
            decodeRequest(execute(kMaxJsonDepth - 2));
            QFAIL("nesting beyond the limit was accepted");
        } catch (const WireError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("aninhado além de 64 níveis")),
                     qPrintable(e.message()));
        }
        // A long run of opening brackets with nothing closed must also end in WireError.
        QVERIFY_THROWS_EXCEPTION(WireError, decodeResponse(QByteArray(200000, '[')));
        // A decoding that outgrows its budget fails as a malformed message does, and gives
        // back all it took.
        MemoryBudget budget(64 * 1024);
        {
            // The allowance lives in its own scope, so the budget is checked only after the
            // allowance is gone. A 100000-byte text cannot fit the 64 KiB budget.
            MemoryAllowance allowance(&budget, 0);
            QVERIFY_THROWS_EXCEPTION(WireError, decodeRequest("{\"op\":\"prepare\",\"text\":\"" +
                                                                  QByteArray(100000, 'x') + "\"}",
                                                              &allowance));
        }
        QCOMPARE(budget.inUse(), 0);
    }

    void numbersFromAPeerAreReadSafelyAndExactly_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("value");
        // A long mantissa with a large negative exponent once made the parser read outside
        // its table of powers (found by fuzzing the server's session).
        QTest::newRow("long mantissa, tiny exponent")
            << QByteArray("5555503230.000777777777777778337777777777777771777777777777771e-377")
            << false << 0.0;
        // The same digits with e-300 land inside the double range and must be read exactly.
        QTest::newRow("long mantissa, small exponent")
            << QByteArray("5555503230.000777777777777778337777777777777771777777777777771e-300")
            << true << 5.555503230000778e-291;
        QTest::newRow("shortest round trip")
            << QByteArray("0.30000000000000004") << true << 0.1 + 0.2;
        QTest::newRow("largest double")
            << QByteArray("1.7976931348623157e308") << true << 1.7976931348623157e308;
        // 1e400 overflows a double and is refused.
        QTest::newRow("beyond a double") << QByteArray("1e400") << false << 0.0;
        // An integer too wide for 64 bits is still accepted and read as the nearest double.
        QTest::newRow("integer beyond 64 bits")
            << QByteArray("123456789012345678901234567890") << true << 1.2345678901234568e29;
        // Amounts as they come: short decimals, and the 16 or 17 digits of a double's
        // shortest text, rounded right whichever way they are read.
        QTest::newRow("cents") << QByteArray("1234.56") << true << 1234.56;
        QTest::newRow("negative zero") << QByteArray("-0.0") << true << -0.0;
        QTest::newRow("whole") << QByteArray("-42") << true << -42.0;
        QTest::newRow("17 digits")
            << QByteArray("109.80000000000001") << true << 109.80000000000001;
        // Past 2^53, doubles are 2 apart, so this text rounds to 9007199254740994. The expected
        // value is the compiler's reading of the same literal.
        QTest::newRow("past 2^53 with a fraction")
            << QByteArray("9007199254740993.5") << true << 9007199254740993.5;
        QTest::newRow("19 digits")
            << QByteArray("1234567890.123456789") << true << 1234567890.123456789;
        QTest::newRow("23 digits")
            << QByteArray("1.2345678901234567890123") << true << 1.2345678901234567890123;
        QTest::newRow("exponent") << QByteArray("2.5E-3") << true << 2.5e-3;
        // 9007199254740993 is 2^53 + 1, exactly halfway between 2^53 and 2^53 + 2; ties go to the
        // even mantissa, giving 2^53.
        QTest::newRow("halfway, rounds to even")
            << QByteArray("9007199254740993") << true << 9007199254740992.0;
        // JSON grammar refuses each of these three forms: a point with no digits after it, a
        // leading zero, and a sign with no digits.
        QTest::newRow("no fraction digits") << QByteArray("1.") << false << 0.0;
        QTest::newRow("leading zero in a decimal") << QByteArray("01.5") << false << 0.0;
        QTest::newRow("a sign alone") << QByteArray("-") << false << 0.0;
    }

    // Each number is read twice: as a double value in an execute request, and as a float cell in a
    // packet.
    void numbersFromAPeerAreReadSafelyAndExactly()
    {
        QFETCH(QByteArray, number);
        QFETCH(bool, accepted);
        QFETCH(double, value);
        const QByteArray json =
            "{\"op\":\"execute\",\"handle\":1,\"values\":[{\"k\":\"double\",\"v\":" + number +
            "}]}";
        // Refused numbers are checked only through the request.
        if (!accepted) {
            QVERIFY_THROWS_EXCEPTION(WireError, decodeRequest(json));
            return;
        }
        const Request r = decodeRequest(json);
        QCOMPARE(r.values.at(0).data.toDouble(), value);
        // -0.0 and 0.0 compare equal, so the sign is checked on its own.
        QCOMPARE(std::signbit(r.values.at(0).data.toDouble()), std::signbit(value));

        // The same number as an amount in a packet: far from the text's end, then at it.
        const QByteArray packet = "{\"fields\":[{\"name\":\"V\",\"type\":\"float\"},"
                                  "{\"name\":\"T\",\"type\":\"string\"}],\"rows\":[[" +
                                  number + ",\"" + QByteArray(64, 'x') + "\"],[" + number +
                                  ",null]]}";
        // Row 0's number is followed by a 64-character text; row 1's is followed only by the
        // closing brackets, near the end of the input.
        const DataPacket p = decodePacket(packet);
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(p.value(row, 0).toDouble(), value);
            QCOMPARE(std::signbit(p.value(row, 0).toDouble()), std::signbit(value));
        }
    }

    // Texts come in runs down a column and are held once; whatever their written form, each
    // cell reads as its own text.
    void textsInRunsReadAsTheirOwn()
    {
        const QList<QByteArray> written = {"\"N\"",
                                           "\"N\"",
                                           "\"\\u004E\"",
                                           "\"S\"",
                                           "null",
                                           "\"\"",
                                           "\"\"",
                                           "\"a\\\\\"",
                                           "\"a\\\\\"",
                                           "\"a\\\"\"",
                                           "\"\xc3\xa9\"",
                                           "\"\xc3\xa9\"",
                                           "\"" + QByteArray(80, 'L') + "\"",
                                           "\"" + QByteArray(80, 'L') + "\"",
                                           "\"N\""};
        const QStringList expected = {QStringLiteral("N"),
                                      QStringLiteral("N"),
                                      QStringLiteral("N"),
                                      QStringLiteral("S"),
                                      QString(),
                                      QStringLiteral(""),
                                      QStringLiteral(""),
                                      QStringLiteral("a\\"),
                                      QStringLiteral("a\\"),
                                      QStringLiteral("a\""),
                                      QStringLiteral("é"),
                                      QStringLiteral("é"),
                                      QString(80, u'L'),
                                      QString(80, u'L'),
                                      QStringLiteral("N")};
        QByteArray rows;
        for (const QByteArray &w : written)
            rows += (rows.isEmpty() ? "[" : ",[") + w + "]";
        const DataPacket p = decodePacket("{\"fields\":[{\"name\":\"M\",\"type\":\"memo\"}],"
                                          "\"rows\":[" +
                                          rows + "]}");
        QCOMPARE(p.rowCount(), int(expected.size()));
        for (int r = 0; r < p.rowCount(); ++r) {
            // QString() is null and "" is not, so the expected list also says which cells must be
            // null.
            QCOMPARE(p.isNull(r, 0), expected[r].isNull());
            QCOMPARE(p.value(r, 0).toString(), expected[r]);
        }
        // Fifteen rows share fewer distinct texts, so a pool smaller than the row count shows that
        // repeats are held once.
        QVERIFY(p.column(0).pool.size() < size_t(p.rowCount()));
    }

    void membersAreReadInAnyOrderAndTheFirstOfTwinsCounts()
    {
        // rows comes before fields, and the members of each field are in mixed order, so the
        // decoder cannot rely on fields being read first.
        const QByteArray packet = "{\"rows\":[[1,\"a\"],[null,\"b\"]],\"fields\":["
                                  "{\"type\":\"integer\",\"name\":\"I\"},"
                                  "{\"size\":1,\"name\":\"S\",\"type\":\"string\"}]}";
        const DataPacket p = decodePacket(packet);
        QCOMPARE(p.rowCount(), 2);
        QCOMPARE(p.value(0, 0).toInt(), 1);
        QVERIFY(p.isNull(1, 0));
        QCOMPARE(p.value(1, 1).toString(), QStringLiteral("b"));

        // "k" and "ok" each appear twice, and the first occurrence wins: the second value's kind
        // is integer and ok is true.
        const Response r =
            decodeResponse("{\"values\":[{\"v\":" + packet +
                           ",\"k\":\"dataset\"},{\"v\":7,\"k\":\"integer\",\"k\":\"string\"}],"
                           "\"ok\":true,\"ok\":false}");
        QVERIFY(r.ok);
        QCOMPARE(r.values.size(), 2);
        QVERIFY(r.values[0].data.value<DataPacket>() == p);
        QCOMPARE(r.values[1].kind, ValueKind::Integer);
        QCOMPARE(r.values[1].data.toInt(), 7);
    }

    void theTextIsCheckedWhereverItIsWrong_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        const QByteArray prepare = "{\"op\":\"prepare\",\"text\":\"A.B\"";
        // The member x is never used by a prepare request, yet its text must still be valid JSON.
        QTest::newRow("bad UTF-8 in a member nobody reads") << prepare + ",\"x\":\"\xc3\x28\"}"
                                                            << "JSON inválido";
        QTest::newRow("lone surrogate") << prepare + ",\"x\":\"\\ud800\"}"
                                        << "JSON inválido";
        QTest::newRow("control character in a text") << prepare + ",\"x\":\"a\tb\"}"
                                                     << "JSON inválido";
        QTest::newRow("leading zero") << prepare + ",\"x\":01}"
                                      << "JSON inválido";
        QTest::newRow("trailing comma") << prepare + ",\"x\":[1,]}"
                                        << "JSON inválido";
        QTest::newRow("text after the document") << prepare + "} {}"
                                                 << "JSON inválido";
        // The unknown op comes before the syntax error, yet the syntax error is reported, so the
        // whole text is checked before its meaning.
        QTest::newRow("wrong member before broken text")
            << QByteArray("{\"op\":\"bogus\",\"x\":[1,}") << "JSON inválido";
        // Well-formed text with an unknown op gets a different message, which sets the two errors
        // apart.
        QTest::newRow("well-formed but wrong")
            << QByteArray("{\"op\":\"bogus\"}") << "Operação desconhecida";
    }

    void theTextIsCheckedWhereverItIsWrong()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        try {
            decodeRequest(json);
            QFAIL("accepted");
        } catch (const WireError &e) {
            // Only a substring is required, so the full message may carry more detail.
            QVERIFY2(e.message().contains(error), qPrintable(e.message()));
        }
    }

    void escapesAndUtf8AreDecoded()
    {
        const Request r = decodeRequest(
            "{\"op\":\"prepare\",\"text\":\"\\u00e7\xc3\xa7\\ud83d\\ude00\\n\\\"\\/\"}");
        QCOMPARE(r.text, QString::fromUtf8("çç\xf0\x9f\x98\x80\n\"/"));
    }

    void rowsOfUnevenLengthAreAllRead_data()
    {
        QTest::addColumn<int>("longFrom"); // rows before this one are short, the rest long
        QTest::addColumn<int>("longTo");
        // Rows 0 to 199 are short and rows 200 to 999 are long.
        QTest::newRow("short rows first") << 200 << 1000;
        // Rows 0 to 199 are long and the rest are short.
        QTest::newRow("long rows first") << 0 << 200;
    }

    void rowsOfUnevenLengthAreAllRead()
    {
        // The columns are sized from the first rows' length: wrong guesses either way.
        QFETCH(int, longFrom);
        QFETCH(int, longTo);
        DataPacket p(FieldDefs{{QStringLiteral("M"), FieldType::Memo},
                               {QStringLiteral("I"), FieldType::Integer}});
        // All 1000 rows are created first, then every cell is filled.
        p.resize(1000);
        for (int r = 0; r < 1000; ++r) {
            const bool isLong = r >= longFrom && r < longTo;
            // The letter cycles from a to z with the row, so neighbouring texts differ.
            p.setValue(r, 0, QString(isLong ? 300 : 1, QLatin1Char('a' + r % 26)));
            p.setValue(r, 1, r);
        }
        const DataPacket back = decodePacket(encodePacket(p));
        QCOMPARE(back.rowCount(), 1000);
        QVERIFY(back == p);
        // 1000 integers need room for 1000; a capacity under 1100 shows the column was not grown
        // far past its rows by a wrong size guess.
        QCOMPARE(back.column(1).ints.capacity() < 1100, true);
    }

    void nonFiniteNumbersAreNotSent()
    {
        DataPacket p(FieldDefs{{QStringLiteral("R"), FieldType::Float}});
        p.setValue(p.appendRow(), 0, std::numeric_limits<double>::quiet_NaN());
        // NaN has no JSON form, so encoding the packet must throw instead of writing it.
        QVERIFY_THROWS_EXCEPTION(WireError, encodePacket(p));
    }
};

// Runs the test without a GUI application.
QTEST_GUILESS_MAIN(TestWire)
#include "tst_wire.moc"
