// tavo-barcode as support staff run it: the worked bank cases through `bank`, the
// collection slip, `check` of both kinds, --json, and invalid input (exit 2 with a reason).

#include "BankSlipCases.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace {

// The outcome of one run. exitCode stays -1 when the process timed out or did not exit normally,
// so checks for 0 or 2 fail instead of reading empty output as success.
struct Run
{
    int exitCode = -1;
    QString out, err;
};

// Runs the binary whose path TAVO_BARCODE_BIN supplies at build time and waits up to 30 seconds.
// Standard output and standard error are kept apart, so tests can require errors to go only to
// stderr.
Run tavoBarcode(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(TAVO_BARCODE_BIN), args);
    Run run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Builds the `bank` command line for one worked case. The required options come first, then the
// optional ones.
QStringList bankArgs(const BankSlipCase &c)
{
    QStringList args = {"bank",
                        "--bank",
                        c.banco,
                        "--agency",
                        c.agencia,
                        "--wallet",
                        c.carteira,
                        "--our-number",
                        c.nossoNumero,
                        "--due",
                        c.vencimento.toString(Qt::ISODate),
                        "--amount",
                        c.amount};
    // conta and convenio are C strings, and *c.conta tests their first character. An empty string
    // therefore leaves the option out instead of passing an empty value.
    if (*c.conta)
        args << "--account" << c.conta;
    if (*c.convenio)
        args << "--agreement" << c.convenio;
    // Each extra entry becomes its own --extra option in key=value form.
    for (auto it = c.extra.cbegin(); it != c.extra.cend(); ++it)
        args << "--extra" << it.key() + u'=' + it.value();
    return args;
}

} // namespace

class TavoBarcodeTest : public QObject
{
    Q_OBJECT

private slots:
    // Only the case index travels through the data table. bankCases fetches the case itself again
    // from bankSlipCases().
    void bankCases_data()
    {
        QTest::addColumn<int>("index");
        const QList<BankSlipCase> cases = bankSlipCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }

    // Exactly three lines: barcode, linha (digits only), our-number; `check` reads the
    // bar code and the linha back to the same bank, amount and due date.
    void bankCases()
    {
        QFETCH(int, index);
        const BankSlipCase c = bankSlipCases().at(index);
        const Run run = tavoBarcode(bankArgs(c));
        // When the run fails, its stderr text becomes the failure message.
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The comparison is exact, including the final newline. The expected linha is passed
        // through linhaDigits, so the printed linha must match the worked case with its separators
        // gone.
        QCOMPARE(run.out, QStringLiteral("barcode %1\nlinha %2\nour-number %3\n")
                              .arg(QLatin1String(c.barcode), linhaDigits(c.linha),
                                   QLatin1String(c.nossoImpresso)));

        // Both printed forms, the 44-digit bar code and the typed linha, are checked, and each
        // must decode to the same slip.
        for (const QString &code : {QString::fromLatin1(c.barcode), QString::fromLatin1(c.linha)}) {
            // With --today set three years after the due date, the check must still decode the
            // slip with exit 0 rather than refuse it as overdue.
            const Run check =
                tavoBarcode({"check", code, "--today",
                             c.vencimento.addYears(3).toString(Qt::ISODate), "--json"});
            QVERIFY2(check.exitCode == 0, qPrintable(check.err));
            const QJsonObject o = QJsonDocument::fromJson(check.out.toUtf8()).object();
            QCOMPARE(o["kind"].toString(), QStringLiteral("bank"));
            QCOMPARE(o["bank"].toString(), QLatin1String(c.banco));
            QCOMPARE(o["amount"].toString(), QLatin1String(c.amount));
            QCOMPARE(o["due"].toString(), c.vencimento.toString(Qt::ISODate));
            // Whichever form was given, the JSON reports the same bar code. A linha is therefore
            // turned back into the full code.
            QCOMPARE(o["barcode"].toString(), QLatin1String(c.barcode));
        }
    }

    void bankJsonAndZeroAmount()
    {
        // Bank 001 with a seven-digit agreement, a zero amount and a variation extra, asked for as
        // JSON.
        const Run run = tavoBarcode({"bank",   "--bank",      "001",           "--agency",
                                     "3306-2", "--account",   "10456-7",       "--wallet",
                                     "18",     "--agreement", "1234567",       "--our-number",
                                     "123",    "--due",       "2026-12-13",    "--amount",
                                     "0.00",   "--extra",     "variation=019", "--json"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8()).object();
        // QJsonObject::keys() is sorted, so this requires exactly these three keys and nothing
        // else.
        QCOMPARE(o.keys(), (QStringList{"barcode", "linha", "our-number"}));
        // The agreement 1234567 is followed by the our-number 123 padded to ten digits,
        // 0000000123, giving 17 digits.
        QCOMPARE(o["our-number"].toString(), QStringLiteral("12345670000000123"));
        const QString barcode = o["barcode"].toString();
        // Positions 10 to 19 of the bar code hold the amount, and 0.00 gives ten zeros.
        QCOMPARE(barcode.mid(9, 10), QStringLiteral("0000000000"));
        // The last 25 digits are six zeros, the agreement 1234567, the ten-digit 0000000123 and
        // the wallet 18: 6 + 7 + 10 + 2 = 25. The two digits before them are the barcode's own.
        QCOMPARE(barcode.mid(19), QStringLiteral("0000001234567000000012318"));
        // The linha is accepted by check without --today or --json.
        QCOMPARE(tavoBarcode({"check", o["linha"].toString()}).exitCode, 0);
    }

    void collectionSlip()
    {
        const Run run =
            tavoBarcode({"collection", "--segment", "1", "--value-kind", "6", "--amount", "526.88",
                         "--company", "0417", "--free", "2026121300000000000098765"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // A collection slip prints two lines, the bar code and the linha, with no our-number line.
        const QStringList lines = run.out.trimmed().split(u'\n');
        QCOMPARE(lines.size(), 2);
        // The first three digits are 8 for a collection slip, then the segment 1, then the value
        // kind 6.
        QVERIFY(lines[0].startsWith(QStringLiteral("barcode 816")));
        // mid(8) drops "barcode " and keeps the 44 digits.
        const QString barcode = lines[0].mid(8);
        // After the three leading digits and the check digit, the rest holds the amount 526.88 in
        // eleven digits, the company 0417 and the 25-digit free field: 11 + 4 + 25 = 40.
        QCOMPARE(barcode.mid(4), QStringLiteral("00000052688"
                                                "0417"
                                                "2026121300000000000098765"));
        QVERIFY(lines[1].startsWith(QStringLiteral("linha ")));
        // The collection linha has 48 digits: four blocks of eleven, each followed by a check
        // digit.
        QCOMPARE(lines[1].size() - 6, 48);

        // Without --json, check prints one "key value" line per item, which the contains() calls
        // below look for.
        const Run check = tavoBarcode({"check", lines[1].mid(6)});
        QCOMPARE(check.exitCode, 0);
        QVERIFY(check.out.contains(QStringLiteral("kind collection\n")));
        QVERIFY(check.out.contains(QStringLiteral("segment 1\n")));
        QVERIFY(check.out.contains(QStringLiteral("amount 526.88\n")));
        QVERIFY(check.out.contains(QStringLiteral("company 0417\n")));
        // The due date comes back from the first eight digits of the --free value, read as year,
        // month and day.
        QVERIFY(check.out.contains(QStringLiteral("due 2026-12-13\n")));
        QVERIFY(check.out.contains(QStringLiteral("barcode ") + barcode));
    }

    void invalidInputExitsTwo_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        // Case 1 supplies a valid linha and bar code, and the two rows below each damage a single
        // digit of them.
        const BankSlipCase c = bankSlipCases().at(1);
        QString badLinha = linhaDigits(c.linha);
        // Index 12 lies in the linha's second field, which takes indices 10 to 20. Swapping '1'
        // for '2', or anything else for '1', always changes the digit, so that field's check digit
        // fails.
        badLinha[12] = badLinha[12] == u'1' ? u'2' : u'1';
        QString badBarcode = QString::fromLatin1(c.barcode);
        // Index 30 lies in the free field, so the general check digit no longer matches the rest
        // of the code.
        badBarcode[30] = badBarcode[30] == u'1' ? u'2' : u'1';
        // With no command, a usage text is expected on stderr with exit 2.
        QTest::newRow("no command") << QStringList{} << "Usage";
        QTest::newRow("unknown bank")
            << QStringList{"bank",  "--bank",     "999",      "--our-number", "1",
                           "--due", "2026-12-13", "--amount", "1.00"}
            << "no slip layout";
        // A decimal comma is refused, and the message names the option at fault.
        QTest::newRow("amount with comma")
            << QStringList{"bank",  "--bank",     "237",      "--our-number", "1",
                           "--due", "2026-12-13", "--amount", "1,00"}
            << "--amount";
        // Only ISO dates are taken by --due, although `check` output and the case data also use
        // ISO.
        QTest::newRow("due date not ISO")
            << QStringList{"bank",  "--bank",     "237",      "--our-number", "1",
                           "--due", "13/12/2026", "--amount", "1.00"}
            << "--due";
        // A valid slip with one extra the bank does not know, which must be refused by name.
        QTest::newRow("unknown extra") << (bankArgs(c) << "--extra"
                                                       << "station=1")
                                       << "takes no \"station\"";
        // Value kind 6 is accepted above, while 7 is refused.
        QTest::newRow("collection value kind 7") << QStringList{"collection",
                                                                "--segment",
                                                                "1",
                                                                "--value-kind",
                                                                "7",
                                                                "--amount",
                                                                "1.00",
                                                                "--company",
                                                                "0417",
                                                                "--free",
                                                                "2026121300000000000098765"}
                                                 << "--value-kind";
        QTest::newRow("check: linha with a wrong DV")
            << QStringList{"check", badLinha} << "check digit of field 2";
        QTest::newRow("check: bar code with a wrong DV")
            << QStringList{"check", badBarcode} << "general check digit";
        // 46 digits match none of the accepted lengths (a 44-digit bar code, a 47-digit bank
        // linha, a 48-digit collection linha), so the message reports the count.
        QTest::newRow("check: 46 digits") << QStringList{"check", QString(46, u'1')} << "46 digits";
    }

    void invalidInputExitsTwo()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        const Run run = tavoBarcode(args);
        // Each invalid row must exit with 2, give its reason on stderr and print nothing to
        // stdout, so scripts never see partial output.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }

    void helpListsTheExtras()
    {
        // --help exits with 0, and its output must list every --extra key with its VALUE
        // placeholder.
        const Run run = tavoBarcode({"--help"});
        QCOMPARE(run.exitCode, 0);
        for (const char *name : {"variation=VALUE", "our-number-length=VALUE", "issuer=VALUE",
                                 "iof=VALUE", "modality=VALUE", "installment=VALUE"})
            QVERIFY2(run.out.contains(QLatin1String(name)), name);
    }
};

// QProcess needs no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TavoBarcodeTest)
#include "tavo_barcode_test.moc"
