// The bank slip in the layout of each bank: the worked cases of BankSlipCases.h through
// the library, and the inputs each layout refuses.

#include "BankSlipCases.h"
#include "boletorender/BankLayouts.h"
#include "boletorender/BarcodeRules.h"

#include <QTest>

using namespace tavo::boleto;

namespace {

// Copies only a case's inputs into the library's input type; the expected bar code, linha and
// printed fields stay in the case for the comparisons below.
BankSlipInput inputOf(const BankSlipCase &c)
{
    BankSlipInput in;
    in.banco = QString::fromLatin1(c.banco);
    in.agencia = QString::fromLatin1(c.agencia);
    in.conta = QString::fromLatin1(c.conta);
    in.carteira = QString::fromLatin1(c.carteira);
    in.convenio = QString::fromLatin1(c.convenio);
    in.nossoNumero = QString::fromLatin1(c.nossoNumero);
    // Extras such as "our-number-length" = "17" or "modality" = "03" pass through unchanged, so
    // each layout reads the same map the case declares.
    in.extra = c.extra;
    return in;
}

qint64 centsOf(const char *amount)
{
    return qRound64(QByteArray(amount).toDouble() * 100);
}

} // namespace

class BankLayoutsTest : public QObject
{
    Q_OBJECT

private slots:
    // One row per worked case, named after it and carrying only its index. The test fetches the
    // case again from bankSlipCases() by that index.
    void workedCases_data()
    {
        QTest::addColumn<int>("index");
        const QList<BankSlipCase> cases = bankSlipCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }

    void workedCases()
    {
        QFETCH(int, index);
        const BankSlipCase c = bankSlipCases().at(index);
        // The layout yields the fields, and the bar code is then assembled from bank, cents, due
        // date and the layout's campo livre. A wrong campo livre therefore shows up as a bar code
        // mismatch.
        const BankSlipFields fields = bankSlipFields(inputOf(c));
        const QString barcode = bancoBarcode(QString::fromLatin1(c.banco), centsOf(c.amount),
                                             c.vencimento, fields.campoLivre);
        QCOMPARE(barcode, QString::fromLatin1(c.barcode));
        // linhaDigits strips the dots and blanks from the printed form, so the bare digits are
        // compared first. The next line then requires the formatter to reproduce the printed
        // punctuation exactly.
        QCOMPARE(bancoLinhaDigitavel(barcode), linhaDigits(c.linha));
        QCOMPARE(formatLinhaDigitavel(bancoLinhaDigitavel(barcode)), QString::fromLatin1(c.linha));
        QCOMPARE(fields.nossoNumero, QString::fromLatin1(c.nossoImpresso));
        // The case leaves agenciaCodigo empty where the field is not checked, as in the BB 4-digit
        // and Bradesco cases.
        if (*c.agenciaCodigo)
            QCOMPARE(fields.agenciaCodigo, QString::fromUtf8(c.agenciaCodigo));
        // Every worked case that yields fields must also pass the validator with no problem text.
        QVERIFY(bankSlipProblem(inputOf(c)).isEmpty());
    }

    // Agency and account as banks write them, with or without their check digits.
    void agencyWrittenWithItsCheckDigit()
    {
        // Case 0 is the BB 8-digit agreement, with agency 4042 and account 61900 written bare.
        BankSlipInput in = inputOf(bankSlipCases().at(0));
        const QString plain = bankSlipFields(in).campoLivre;
        // The same agency and account, now with their check digits and a thousands dot. The test
        // requires the campo livre to stay identical and the printed field to come out normalised.
        in.agencia = QStringLiteral("4042-8");
        in.conta = QStringLiteral("61.900-0");
        QCOMPARE(bankSlipFields(in).campoLivre, plain);
        QCOMPARE(bankSlipFields(in).agenciaCodigo, QStringLiteral("4042-8 / 61900-0"));
        // A variation extra joins the wallet in the printed carteira: wallet "18" with variation
        // "19" must print "18-019", the variation padded to three digits.
        in.extra.insert(QStringLiteral("variation"), QStringLiteral("19"));
        QCOMPARE(bankSlipFields(in).carteira, QStringLiteral("18-019"));
    }

    // Each row is an input one layout must refuse. The last column is a fragment its problem text
    // must contain.
    void refusals_data()
    {
        QTest::addColumn<QString>("banco");
        QTest::addColumn<QString>("carteira");
        QTest::addColumn<QString>("convenio");
        QTest::addColumn<QString>("nossoNumero");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("reason");
        QTest::newRow("bank without a layout") << "399"
                                               << "18"
                                               << "1234567"
                                               << "1"
                                               << ""
                                               << "no slip layout";
        QTest::newRow("BB agreement of 5 digits") << "001"
                                                  << "18"
                                                  << "12345"
                                                  << "1"
                                                  << ""
                                                  << "4, 6, 7 or 8 digits";
        QTest::newRow("BB agreement missing") << "001"
                                              << "18"
                                              << ""
                                              << "1"
                                              << ""
                                              << "4, 6, 7 or 8 digits";
        QTest::newRow("BB wallet 11") << "001"
                                      << "11"
                                      << "1234567"
                                      << "1"
                                      << ""
                                      << "wallet 16";
        // A 17-digit our number is accepted only with the wallets named in the reason, so wallet
        // 17 with that length must be refused.
        QTest::newRow("BB 17-digit number, wallet 17") << "001"
                                                       << "17"
                                                       << "123879"
                                                       << "1"
                                                       << "our-number-length=17"
                                                       << "wallet 16, 18";
        QTest::newRow("BB complement too long") << "001"
                                                << "18"
                                                << "1234567"
                                                << "12345678901"
                                                << ""
                                                << "at most 10 digits";
        QTest::newRow("BB unknown extra") << "001"
                                          << "18"
                                          << "1234567"
                                          << "1"
                                          << "modality=01"
                                          << "takes no \"modality\"";
        QTest::newRow("Caixa wallet 3") << "104"
                                        << "3"
                                        << "245274"
                                        << "1"
                                        << ""
                                        << "1 (registered)";
        QTest::newRow("Caixa code of 7 digits") << "104"
                                                << "1"
                                                << "1234567"
                                                << "1"
                                                << ""
                                                << "at most 6 digits";
        QTest::newRow("Bradesco number of 12 digits") << "237"
                                                      << "09"
                                                      << ""
                                                      << "123456789012"
                                                      << ""
                                                      << "at most 11 digits";
        QTest::newRow("Itaú seu número wallet") << "341"
                                                << "198"
                                                << ""
                                                << "1"
                                                << ""
                                                << "seu número";
        QTest::newRow("Santander wallet 103") << "033"
                                              << "103"
                                              << "1899775"
                                              << "1"
                                              << ""
                                              << "takes wallet";
        QTest::newRow("Sicoob installment 000") << "756"
                                                << "1"
                                                << "225"
                                                << "1"
                                                << "installment=000"
                                                << "001 or more";
        QTest::newRow("number with letters") << "237"
                                             << "09"
                                             << ""
                                             << "12A"
                                             << ""
                                             << "digits only";
    }

    void refusals()
    {
        QFETCH(QString, banco);
        QFETCH(QString, carteira);
        QFETCH(QString, convenio);
        QFETCH(QString, nossoNumero);
        QFETCH(QString, extra);
        QFETCH(QString, reason);
        // Agency and account are fixed, with check digits, so only the row's own fields differ
        // between refusals.
        BankSlipInput in;
        in.banco = banco;
        in.agencia = QStringLiteral("3306-2");
        in.conta = QStringLiteral("10456-7");
        in.carteira = carteira;
        in.convenio = convenio;
        in.nossoNumero = nossoNumero;
        // Splits "key=value" at the first '='. section(u'=', 1) keeps everything after it, so
        // "modality=01" becomes key "modality" and value "01".
        if (!extra.isEmpty())
            in.extra.insert(extra.section(u'=', 0, 0), extra.section(u'=', 1));
        const QString problem = bankSlipProblem(in);
        // Containment rather than equality lets the wording around the fragment vary; the full
        // problem text is printed when the check fails.
        QVERIFY2(problem.contains(reason), qPrintable(problem));
        // Both entry points must agree: an input that bankSlipProblem reports must also make
        // bankSlipFields throw std::invalid_argument.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, bankSlipFields(in));
    }

    void everyBankHasALayout()
    {
        // QCOMPARE on lists checks order too, so the banks must come back exactly as 001, 104,
        // 237, 341, 033, 756.
        QCOMPARE(supportedBanks(), (QStringList{"001", "104", "237", "341", "033", "756"}));
        QVERIFY(isSupportedBank(QStringLiteral("756")));
        // 748 is a bank code that appears in no layout, so it must be reported unsupported.
        QVERIFY(!isSupportedBank(QStringLiteral("748")));
    }
};

// QTEST_MAIN supplies main and runs every private slot in turn. The moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(BankLayoutsTest)
#include "bank_layouts_test.moc"
