// Bar-code numbering of both slip kinds, checked against check digits computed
// here by a separate formulation and against published values (bank-code DVs,
// due-date factors of the FEBRABAN table).

#include "boletorender/BarcodeRules.h"
#include "boletorender/BoletoRenderer.h"

#include <QRegularExpression>
#include <QTest>

#include <stdexcept>

using namespace tavo::boleto;

namespace {

// Converts the character at index i to its digit value by subtracting '0'; every caller passes
// strings made only of digits, so the result is 0 to 9.
int digitAt(const QString &s, qsizetype i)
{
    return s.at(i).unicode() - '0';
}

// Reference modulo 10: position from the right decides the weight; a two-digit
// product counts as product - 9.
int refMod10(const QString &s)
{
    int sum = 0;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        // The weight depends on the position counted from the right: the last digit (n - 1 - i ==
        // 0) gets 2, the one before it 1, and so on. For "99" the left 9 gives 9, the right 9
        // gives 18, which counts as 9, so the sum is 18.
        const int product = digitAt(s, i) * ((n - 1 - i) % 2 == 0 ? 2 : 1);
        sum += product > 9 ? product - 9 : product;
    }
    // The outer % 10 turns a sum that is a multiple of ten into DV 0 instead of 10; for the sum 18
    // of "99" this gives (10 - 8) % 10 = 2.
    return (10 - sum % 10) % 10;
}

// Weighted sum modulo 11, with weights 2 to 9 counted from the right that start again at 2 after
// 9. For "10000000" the leftmost weight is 2 + 7 = 9, and for "100000000" it is 2 + 8 % 8 = 2. It
// returns the bare remainder so both DV variants and the corner search can share it.
int refMod11Remainder(const QString &s)
{
    int sum = 0;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i)
        sum += digitAt(s, i) * int(2 + (n - 1 - i) % 8);
    return sum % 11;
}

// Arrecadação: remainder 0 or 1 gives 0, otherwise 11 - remainder.
int refMod11Arrecadacao(const QString &s)
{
    const int r = refMod11Remainder(s);
    // "6" gives 12 % 11 = 1, so its DV is 0; "5" gives remainder 10, so its DV is 11 - 10 = 1.
    return (r == 0 || r == 1) ? 0 : 11 - r;
}

// Bank slip general DV: 0, 10 and 11 become 1.
int refMod11Banco(const QString &s)
{
    // "6" has remainder 1, so 11 - 1 = 10, which becomes 1; "0" has remainder 0, so the result 11
    // also becomes 1; "1" has remainder 2 and keeps 9.
    const int dv = 11 - refMod11Remainder(s);
    return (dv == 0 || dv == 10 || dv == 11) ? 1 : dv;
}

// Drops the character at pos. The tests use it to remove the general DV (index 3 on arrecadação
// codes, index 4 on bank codes) so that the rest can be compared with expected text and fed to the
// reference functions.
QString withoutPosition(const QString &s, qsizetype pos)
{
    return s.left(pos) + s.mid(pos + 1);
}

} // namespace

// QtTest test case: each private slot is one test, and a slot whose name ends in _data fills the
// rows that the slot of the same name fetches with QFETCH.
class BoletoRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // Each single-digit row is picked to reach a corner: a mod-11 remainder of 0, 1 or 10, or a
    // mod-10 product of 10 or more. The eight- and nine-digit rows check that the weight reaches 9
    // and then starts again at 2.
    void checkDigits_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("dv10");
        QTest::addColumn<int>("dv11Arrecadacao");
        QTest::addColumn<int>("dv11Banco");
        // Remainders of modulo 11 in the comments: the corners are 0, 1 and 10.
        QTest::newRow("zero: r11=0") << "0" << 0 << 0 << 1;
        QTest::newRow("6: r11=1, mod10 product 12") << "6" << 7 << 0 << 1;
        QTest::newRow("5: r11=10, mod10 product 10") << "5" << 9 << 1 << 1;
        QTest::newRow("1: r11=2") << "1" << 8 << 9 << 9;
        QTest::newRow("99: r11=1, mod10 products 18 and 9") << "99" << 2 << 0 << 1;
        QTest::newRow("eight digits: weight 9 on the left") << "10000000" << 9 << 2 << 2;
        QTest::newRow("nine digits: weights wrap to 2") << "100000000" << 8 << 9 << 9;
    }

    // Each row is checked against both the library functions and the reference ones here, so a
    // wrong value in the table fails on the reference side as well.
    void checkDigits()
    {
        QFETCH(QString, digits);
        QFETCH(int, dv10);
        QFETCH(int, dv11Arrecadacao);
        QFETCH(int, dv11Banco);
        QCOMPARE(mod10(digits), dv10);
        QCOMPARE(mod11Arrecadacao(digits), dv11Arrecadacao);
        QCOMPARE(mod11Banco(digits), dv11Banco);
        QCOMPARE(refMod10(digits), dv10);
        QCOMPARE(refMod11Arrecadacao(digits), dv11Arrecadacao);
        QCOMPARE(refMod11Banco(digits), dv11Banco);
    }

    // A fixed seed makes the 2000 strings the same on every run. Lengths cycle through 1 to 47, so
    // each length occurs about 42 times.
    void checkDigitsAgreeWithReferenceOnRandomInput()
    {
        quint32 seed = 12345;
        for (int n = 0; n < 2000; ++n) {
            QString s;
            const int length = 1 + n % 47;
            for (int i = 0; i < length; ++i) {
                // Linear congruential step; quint32 arithmetic wraps modulo 2^32, and the digit is
                // taken from the higher bits (seed >> 16), whose sequence varies more than the low
                // bits.
                seed = seed * 1103515245u + 12345u;
                s += QChar(u'0' + (seed >> 16) % 10);
            }
            QCOMPARE(mod10(s), refMod10(s));
            QCOMPARE(mod11Arrecadacao(s), refMod11Arrecadacao(s));
            QCOMPARE(mod11Banco(s), refMod11Banco(s));
        }
    }

    // Published DVs of real bank codes (the Caixa one exercises 11 - 1 = 10 -> 0).
    void bankCodeDigit_data()
    {
        QTest::addColumn<QString>("banco");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Banco do Brasil") << "001"
                                         << "001-9";
        QTest::newRow("Santander") << "033"
                                   << "033-7";
        QTest::newRow("Caixa") << "104"
                               << "104-0";
        QTest::newRow("Bradesco") << "237"
                                  << "237-2";
        QTest::newRow("Itaú") << "341"
                              << "341-7";
    }

    // bancoComDigito must return the three-digit code, a hyphen and its DV. For "104" the weighted
    // sum 4 + 0 + 8 = 12 leaves remainder 1, so 11 - 1 = 10, which must appear as 0.
    void bankCodeDigit()
    {
        QFETCH(QString, banco);
        QFETCH(QString, expected);
        QCOMPARE(bancoComDigito(banco), expected);
    }

    // 2000-07-03 is factor 1000 and each day adds one. After 9999 the count starts again at 1000,
    // so each cycle lasts 9000 days. 2025-02-22 is 1000 again, and 2025-03-10 is 16 days later, so
    // 1016.
    void dueDateFactor_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("factor");
        QTest::newRow("first factor") << QDate(2000, 7, 3) << 1000;
        QTest::newRow("day after first") << QDate(2000, 7, 4) << 1001;
        QTest::newRow("FEBRABAN example 2012") << QDate(2012, 4, 27) << 5316;
        QTest::newRow("2025-02-20") << QDate(2025, 2, 20) << 9998;
        QTest::newRow("last of first cycle") << QDate(2025, 2, 21) << 9999;
        QTest::newRow("restart") << QDate(2025, 2, 22) << 1000;
        QTest::newRow("day after restart") << QDate(2025, 2, 23) << 1001;
        QTest::newRow("2025-03-10") << QDate(2025, 3, 10) << 1016;
        QTest::newRow("last of second cycle") << QDate(2049, 10, 13) << 9999;
        QTest::newRow("second restart") << QDate(2049, 10, 14) << 1000;
    }

    void dueDateFactor()
    {
        QFETCH(QDate, date);
        QFETCH(int, factor);
        QCOMPARE(tavo::boleto::dueDateFactor(date), factor);
    }

    // The day before the first factor and a null QDate both have no factor and must throw
    // std::invalid_argument.
    void dueDateFactorRejectsDatesWithoutFactor()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 tavo::boleto::dueDateFactor(QDate(2000, 7, 2)));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, tavo::boleto::dueDateFactor(QDate()));
    }

    // The expected text is the 43 digits without the DV: a 3-digit head, 11 digits of cents, 4 of
    // orgao, an 8-digit yyyyMMdd date and 17 digits of debt, each zero-padded on the left.
    void arrecadacaoLayout_data()
    {
        QTest::addColumn<char>("valueId");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("orgao");
        QTest::addColumn<qint64>("divida");
        QTest::addColumn<QDate>("vencimento");
        QTest::addColumn<QString>("expectedHeadAndFree"); // bar code without its DV
        QTest::newRow("mod10 sample")
            << '6' << qint64(47646) << "0457" << qint64(98765) << QDate(2025, 3, 10)
            << "816"
               "00000047646"
               "0457"
               "20250310"
               "00000000000098765";
        QTest::newRow("mod11 sample")
            << '8' << qint64(47646) << "0457" << qint64(98765) << QDate(2025, 3, 10)
            << "818"
               "00000047646"
               "0457"
               "20250310"
               "00000000000098765";
        QTest::newRow("zero value")
            << '6' << qint64(0) << "0001" << qint64(1) << QDate(2030, 12, 31)
            << "816"
               "00000000000"
               "0001"
               "20301231"
               "00000000000000001";
        QTest::newRow("largest value and debt") << '8' << qint64(99999999999) << "9999"
                                                << qint64(99999999999999999) << QDate(2099, 1, 1)
                                                << "818"
                                                   "99999999999"
                                                   "9999"
                                                   "20990101"
                                                   "99999999999999999";
    }

    void arrecadacaoLayout()
    {
        QFETCH(char, valueId);
        QFETCH(qint64, cents);
        QFETCH(QString, orgao);
        QFETCH(qint64, divida);
        QFETCH(QDate, vencimento);
        QFETCH(QString, expectedHeadAndFree);

        ArrecadacaoFields f;
        // The char from the table is cast straight to ValueId, so '6' and '8' must be values the
        // enum accepts.
        f.valueId = ValueId(valueId);
        f.cents = cents;
        f.orgao = orgao;
        f.campoLivre = arrecadacaoCampoLivre(divida, vencimento);
        const QString code = arrecadacaoBarcode(f);

        // 3 head digits + 1 DV + 11 cents + 4 orgao + 25 free digits = 44.
        QCOMPARE(code.size(), 44);
        QCOMPARE(withoutPosition(code, 3), expectedHeadAndFree);
        // The value id picks the algorithm for both the general DV and the block DVs: '6' uses
        // modulo 10, '8' uses modulo 11.
        const bool m10 = valueId == '6';
        const int dv =
            m10 ? refMod10(expectedHeadAndFree) : refMod11Arrecadacao(expectedHeadAndFree);
        QCOMPARE(digitAt(code, 3), dv);

        // The line is the 44 digits split into four blocks of 11, each followed by its own DV: 4 ×
        // 12 = 48.
        const QString linha = arrecadacaoLinhaDigitavel(code);
        QCOMPARE(linha.size(), 48);
        for (int block = 0; block < 4; ++block) {
            const QString part = code.mid(block * 11, 11);
            QCOMPARE(linha.mid(block * 12, 11), part);
            QCOMPARE(digitAt(linha, block * 12 + 11),
                     m10 ? refMod10(part) : refMod11Arrecadacao(part));
        }
        // In the printed form each block is joined to its DV by a hyphen, and single spaces
        // separate the blocks.
        QVERIFY(QRegularExpression(QStringLiteral("^(\\d{11}-\\d ){3}\\d{11}-\\d$"))
                    .match(formatLinhaDigitavel(linha))
                    .hasMatch());
    }

    // Over a run of values the modulo-11 general DV meets remainders 0, 1 and 10;
    // every one must agree with the reference.
    void arrecadacaoMod11GeneralDigitCorners()
    {
        // The two flags make sure the 300 values really reached remainders 0 or 1 and 10. If the
        // layout changes and those corners disappear, the test fails instead of passing without
        // testing them.
        bool sawZeroOrOne = false, sawTen = false;
        for (qint64 cents = 1; cents <= 300; ++cents) {
            ArrecadacaoFields f;
            f.valueId = ValueId::RealMod11;
            f.cents = cents;
            f.orgao = QStringLiteral("0457");
            f.campoLivre = arrecadacaoCampoLivre(4242, QDate(2025, 6, 30));
            const QString code = arrecadacaoBarcode(f);
            const QString rest = withoutPosition(code, 3);
            const int r = refMod11Remainder(rest);
            sawZeroOrOne = sawZeroOrOne || r <= 1;
            sawTen = sawTen || r == 10;
            QCOMPARE(digitAt(code, 3), refMod11Arrecadacao(rest));
        }
        QVERIFY(sawZeroOrOne);
        QVERIFY(sawTen);
    }

    // The free field is 4 agency digits, 8 account digits and 13 nosso número digits, zero-padded
    // on the left with punctuation and the check digit dropped, so "56789-0" becomes "00056789"
    // and "98.76" becomes "9876".
    void bankLayout_data()
    {
        QTest::addColumn<QString>("banco");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QDate>("vencimento");
        QTest::addColumn<QString>("agencia");
        QTest::addColumn<QString>("conta");
        QTest::addColumn<QString>("nossoNumero");
        QTest::addColumn<QString>("expectedFactor");
        QTest::addColumn<QString>("expectedFree");
        QTest::newRow("before the restart")
            << "001" << qint64(12345) << QDate(2025, 2, 21) << "1234"
            << "56789-0"
            << "2025000123"
            << "9999"
            << "1234"
               "00056789"
               "0002025000123";
        QTest::newRow("on the restart") << "341" << qint64(100) << QDate(2025, 2, 22) << "0001"
                                        << "1"
                                        << "1"
                                        << "1000"
                                        << "0001"
                                           "00000001"
                                           "0000000000001";
        QTest::newRow("punctuated, long")
            << "104" << qint64(9999999999) << QDate(2026, 1, 15) << "98.76"
            << "1234567-8"
            << "9999999999999"
            << "1327"
            << "9876"
               "01234567"
               "9999999999999";
    }

    void bankLayout()
    {
        QFETCH(QString, banco);
        QFETCH(qint64, cents);
        QFETCH(QDate, vencimento);
        QFETCH(QString, agencia);
        QFETCH(QString, conta);
        QFETCH(QString, nossoNumero);
        QFETCH(QString, expectedFactor);
        QFETCH(QString, expectedFree);

        // The free field is built first and checked on its own, so a layout error there is
        // reported before the bar code is compared.
        const QString free = bancoCampoLivre(agencia, conta, nossoNumero);
        QCOMPARE(free, expectedFree);
        const QString code = bancoBarcode(banco, cents, vencimento, free);
        // The bank layout holds the value in 10 digits, one fewer than arrecadação.
        const QString value = QString::number(cents).rightJustified(10, u'0');
        // 3 bank digits + currency '9' + 4 factor digits + 10 value digits + 25 free digits = 43;
        // the general DV goes in at index 4 to make 44.
        const QString withoutDv = banco + u'9' + expectedFactor + value + expectedFree;
        QCOMPARE(withoutPosition(code, 4), withoutDv);
        QCOMPARE(digitAt(code, 4), refMod11Banco(withoutDv));

        // Fields: bank+currency+free[0,5) | free[5,15) | free[15,25), each with a mod-10 DV;
        // then the general DV; then factor and value.
        const QString f1 = banco + u'9' + expectedFree.left(5);
        const QString f2 = expectedFree.mid(5, 10);
        const QString f3 = expectedFree.mid(15, 10);
        // The fields are 9 + 1, 10 + 1 and 10 + 1 digits, then 1 general DV, then 14 digits of
        // factor and value: 47 digits in all.
        const QString expectedLinha =
            f1 + QString::number(refMod10(f1)) + f2 + QString::number(refMod10(f2)) + f3 +
            QString::number(refMod10(f3)) + code.at(4) + expectedFactor + value;
        const QString linha = bancoLinhaDigitavel(code);
        QCOMPARE(linha, expectedLinha);
        // The printed form splits each of the first three fields with a dot after its fifth digit
        // and separates the five groups with spaces.
        QVERIFY(QRegularExpression(
                    QStringLiteral("^\\d{5}\\.\\d{5} \\d{5}\\.\\d{6} \\d{5}\\.\\d{6} \\d \\d{14}$"))
                    .match(formatLinhaDigitavel(linha))
                    .hasMatch());
    }

    // Agency and account as banks write them: the number, with or without its check digit.
    void bankNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxDigits");
        QTest::addColumn<QString>("number"); // empty: refused
        QTest::addColumn<QString>("checkDigit");
        QTest::newRow("agency alone") << "3306" << 4 << "3306"
                                      << "";
        QTest::newRow("agency and digit") << "3306-2" << 4 << "3306"
                                          << "2";
        QTest::newRow("digit X, blanks") << " 1515-x " << 4 << "1515"
                                         << "X";
        QTest::newRow("digit P (Bradesco)") << "0121-p" << 4 << "0121"
                                            << "P";
        QTest::newRow("account with dots") << "1.045.6-7" << 8 << "10456"
                                           << "7";
        QTest::newRow("full account") << "12345678-9" << 8 << "12345678"
                                      << "9";
        QTest::newRow("too many digits") << "123456789-0" << 8 << ""
                                         << "";
        QTest::newRow("five-digit agency") << "33062" << 4 << ""
                                           << "";
        QTest::newRow("letter") << "33O6-2" << 4 << ""
                                << "";
        QTest::newRow("two hyphens") << "3306-2-1" << 4 << ""
                                     << "";
        QTest::newRow("two-character digit") << "3306-21" << 4 << ""
                                             << "";
        QTest::newRow("empty") << "" << 4 << ""
                               << "";
        QTest::newRow("digit alone") << "-2" << 4 << ""
                                     << "";
    }
    // An empty expected number means parsing must throw. Otherwise the number and the check digit
    // are compared, with a null check digit read as empty text.
    void bankNumbers()
    {
        QFETCH(QString, text);
        QFETCH(int, maxDigits);
        QFETCH(QString, number);
        QFETCH(QString, checkDigit);
        if (number.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                     parseBankNumber(text, maxDigits, "agencia"));
            return;
        }
        const BankNumber parsed = parseBankNumber(text, maxDigits, "agencia");
        QCOMPARE(parsed.number, number);
        QCOMPARE(parsed.checkDigit.isNull() ? QString() : QString(parsed.checkDigit), checkDigit);
    }

    // Each call breaks one limit, and each must throw std::invalid_argument. The limits are a
    // 3-digit orgao, 12-digit cents, a negative debt, a null date, a 5-digit agency, an 11-digit
    // bank value, a bank code with a letter, and a line of the wrong length.
    void rejectsFieldsThatDoNotFit()
    {
        ArrecadacaoFields f;
        f.orgao = QStringLiteral("457");
        f.campoLivre = arrecadacaoCampoLivre(1, QDate(2025, 1, 1));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, arrecadacaoBarcode(f));
        f.orgao = QStringLiteral("0457");
        // 100000000000 has 12 digits, one more than the 11-digit value field.
        f.cents = 100000000000; // 12 digits
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, arrecadacaoBarcode(f));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 arrecadacaoCampoLivre(-1, QDate(2025, 1, 1)));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, arrecadacaoCampoLivre(1, QDate()));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, bancoCampoLivre("12345", "1", "1"));
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            bancoBarcode("001", 10000000000, QDate(2025, 3, 1), QString(25, u'0')));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 bancoBarcode("0a1", 1, QDate(2025, 3, 1), QString(25, u'0')));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 formatLinhaDigitavel(QStringLiteral("123")));
    }

    // Each line is rounded to cents before the sum. Three lines of 10.004 make 3000, not the 3001
    // that rounding 30.012 would give, and 0.1 + 0.2 makes 30 even though neither is exact in
    // binary.
    void documentCodes_data()
    {
        QTest::addColumn<QList<double>>("totals");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("no items") << QList<double>{} << qint64(0);
        QTest::newRow("binary fractions") << QList<double>{0.1, 0.2} << qint64(30);
        QTest::newRow("each line rounded") << QList<double>{10.004, 10.004, 10.004} << qint64(3000);
        QTest::newRow("large") << QList<double>{1234567.89, 0.11} << qint64(123456800);
    }

    // The slip's value is the sum of the lines as printed, and it lands in the bar code.
    void documentCodes()
    {
        QFETCH(QList<double>, totals);
        QFETCH(qint64, cents);
        // The document starts with its default guide type. The first bar code is checked against
        // the arrecadação layout: cents at indexes 4 to 14, then the date and the 17-digit debt in
        // the last 25 digits.
        BoletoDocument doc;
        doc.febrabanCode = QStringLiteral("0457");
        doc.divida = 57;
        doc.vencimento = QDate(2025, 3, 10);
        for (double t : totals) {
            BoletoItem item;
            item.total = t;
            doc.itens.append(item);
        }
        const BoletoCodes codes = boletoCodes(doc);
        QCOMPARE(codes.totalCents, cents);
        QCOMPARE(codes.barcode44.mid(4, 11), QString::number(cents).rightJustified(11, u'0'));
        QCOMPARE(codes.barcode44.right(25),
                 QStringLiteral("20250310") + QString::number(57).rightJustified(17, u'0'));

        // The same document and items are switched to a bank slip, so the value in the bank bar
        // code must match the arrecadação one.
        doc.tipoGuia = GuiaBanco;
        doc.banco = QStringLiteral("001");
        doc.agencia = QStringLiteral("3306-2");
        doc.conta = QStringLiteral("10456-7");
        doc.carteira = QStringLiteral("18");
        doc.convenio = QStringLiteral("1234567");
        doc.nossoNumero = QStringLiteral("57");
        const BoletoCodes bank = boletoCodes(doc);
        // The expected nosso número is the 7-digit convênio followed by "57" zero-padded to 10
        // digits, 17 digits in all.
        QCOMPARE(bank.bank.nossoNumero, QStringLiteral("12345670000000057"));
        // 2025-03-10 has factor 1016, as in the due-date table; the value follows at indexes 9 to
        // 18.
        QCOMPARE(bank.barcode44.mid(5, 4), QStringLiteral("1016"));
        QCOMPARE(bank.barcode44.mid(9, 10), QString::number(cents).rightJustified(10, u'0'));
        QCOMPARE(bank.linhaDigitavel.size(), 47);
    }

    void formatReais_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        // Reais are written with dots between groups of thousands, a comma before the two cent
        // digits, and a leading minus for negatives.
        QTest::newRow("zero") << qint64(0) << "0,00";
        QTest::newRow("cents") << qint64(5) << "0,05";
        QTest::newRow("hundreds") << qint64(47646) << "476,46";
        QTest::newRow("thousands") << qint64(123456) << "1.234,56";
        QTest::newRow("millions") << qint64(100000000) << "1.000.000,00";
        QTest::newRow("negative") << qint64(-123456) << "-1.234,56";
    }

    void formatReais()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(tavo::boleto::formatReais(cents), text);
    }
};

// QTEST_APPLESS_MAIN runs the tests without creating an application object. The .moc include
// builds the Q_OBJECT meta-code for a class declared in this .cpp.
QTEST_APPLESS_MAIN(BoletoRulesTest)
#include "boleto_rules_test.moc"
