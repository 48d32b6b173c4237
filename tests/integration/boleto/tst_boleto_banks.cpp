// The bank slip of each bank through the real server and client: the company's bank
// settings in the store, a boleto made by "Gerar Boleto", and the slip read back from the
// PDF it wrote (bars and Pix QR by zbarimg, text by pdftotext), against tavo-barcode on the
// same inputs and the Pix code stored with the boleto. Unsupported banks and incomplete
// settings are refused before anything is stored.
#include "BoletoSession.h"

#include "boletorender/PixBrCode.h"
#include "debtwindow/UConsDivTAVO.h"
#include "platform/vcl/Application.h"

#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

using namespace tavo;
using namespace tavo::test;

namespace {

const QString kEstrela = QStringLiteral("88.999.000/0001-98"); // company 2, bank slips

QString runTool(const QString &tool, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(tool, args);
    const bool done = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit;
    if (exitCode)
        *exitCode = done ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool configure(QSqlDatabase db, const QStringList &settings)
{
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("UPDATE EMPRESA SET BANCO_EMP = ?, AGENCIA_EMP = ?, CONTA_EMP = ?,"
                       " CARTEIRA_EMP = ?, CONVENIO_EMP = ?, EXTRAS_EMP = ? WHERE COD_EMP = 2"));
    for (const QString &s : settings)
        q.addBindValue(s);
    return q.exec() && q.numRowsAffected() == 1;
}

int boletoCount(QSqlDatabase db)
{
    QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM LANCAMENTO"), db);
    return q.next() ? q.value(0).toInt() : -1;
}

// Generates the boleto of the first installment; the error text when it was refused.
QString generate(BoletoSession &s)
{
    s.mark({1});
    try {
        s.form().BtnImprimirClick();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return s.messages().count() ? s.messages().last().text : QString();
}

} // namespace

class TestBoletoBanks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (serverBinary().isEmpty())
            QSKIP("tavo-server is not built");
        for (const char *tool : {"pdftotext", "pdftoppm", "zbarimg"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
    }

    // bank, agency, account, wallet, agreement, extras
    void slipOfEachBank_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::newRow("001 Banco do Brasil, 7-digit agreement")
            << QStringList{"001", "3306-2", "10456-7", "18", "1234567", "variation=019"};
        QTest::newRow("001 Banco do Brasil, 8-digit agreement")
            << QStringList{"001", "3306-2", "10456-7", "17", "12387989", ""};
        QTest::newRow("104 Caixa") << QStringList{"104", "1825", "", "1", "245274", ""};
        QTest::newRow("237 Bradesco") << QStringList{"237", "1172-0", "0403005-0", "09", "", ""};
        QTest::newRow("341 Itaú") << QStringList{"341", "0810", "53678-9", "109", "", ""};
        QTest::newRow("033 Santander") << QStringList{"033", "0059", "", "102", "1899775", ""};
        QTest::newRow("756 Sicoob")
            << QStringList{"756", "3069", "", "1", "225", "modality=01;installment=001"};
    }

    void slipOfEachBank()
    {
        QFETCH(QStringList, settings);
        BoletoSession s;
        QVERIFY(s.open(QStringLiteral("2"), kEstrela));
        QVERIFY(configure(s.database(), settings));
        const QString error = generate(s);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        QSqlQuery stored(QStringLiteral("SELECT BOLETO_DIV, VENCI_LAN, PIX_BRCODE,"
                                        " (SELECT SUM(VRTOTAL) FROM LANCAMENTO_ITEM i"
                                        "  WHERE i.BOLETO_DIV = l.BOLETO_DIV)"
                                        " FROM LANCAMENTO l ORDER BY BOLETO_DIV DESC LIMIT 1"),
                         s.database());
        QVERIFY2(stored.next(), qPrintable(stored.lastError().text()));
        const QString divida = stored.value(0).toString();
        const QDate due = QDate::fromString(stored.value(1).toString().left(10), Qt::ISODate);
        const QString pix = stored.value(2).toString();
        const QString amount = QString::number(stored.value(3).toDouble(), 'f', 2);
        QVERIFY(due.isValid());

        // The same inputs through tavo-barcode: the debt number is the company's sequence.
        QStringList args = {"bank",
                            "--bank",
                            settings[0],
                            "--agency",
                            settings[1],
                            "--wallet",
                            settings[3],
                            "--our-number",
                            divida,
                            "--due",
                            due.toString(Qt::ISODate),
                            "--amount",
                            amount};
        if (!settings[2].isEmpty())
            args << "--account" << settings[2];
        if (!settings[4].isEmpty())
            args << "--agreement" << settings[4];
        for (const QString &extra : settings[5].split(u';', Qt::SkipEmptyParts))
            args << "--extra" << extra;
        int exitCode = -1;
        const QStringList tool =
            runTool(QStringLiteral(TAVO_BARCODE_BIN), args, &exitCode).split(u'\n');
        QCOMPARE(exitCode, 0);
        QCOMPARE(tool.size(), 3);
        const QString barcode = tool[0].section(u' ', 1);
        const QString ourNumber = tool[2].section(u' ', 1);

        // The PDF: bars and QR read back from the page, nosso número and Pix in its text.
        const QString page = runTool(QStringLiteral("pdftotext"), {s.pdfPath(), "-"}).simplified();
        QVERIFY2(page.contains(ourNumber), qPrintable(ourNumber + u' ' + page));
        QVERIFY2(page.contains(pix), qPrintable(page));
        const QString prefix = QFileInfo(s.pdfPath()).absolutePath() + QStringLiteral("/page");
        QCOMPARE(runTool(QStringLiteral("pdftoppm"),
                         {"-r", "300", "-gray", "-singlefile", s.pdfPath(), prefix}, &exitCode),
                 QString());
        QCOMPARE(exitCode, 0);
        const QString bars = runTool(QStringLiteral("zbarimg"),
                                     {"--raw", "-q", "-Sdisable", "-Si25.enable", prefix + ".pgm"});
        QCOMPARE(bars, barcode);
        const QString qr = runTool(QStringLiteral("zbarimg"), {"--raw", "-q", "-Sdisable",
                                                               "-Sqrcode.enable", prefix + ".pgm"});
        QCOMPARE(qr, pix);
        QVERIFY(boleto::pixCrcValid(qr));
        QMap<QString, QString> fields;
        for (const boleto::EmvField &f : boleto::parseEmv(qr))
            fields.insert(f.id, f.value);
        QCOMPARE(fields.value("54"), amount);
        QCOMPARE(fields.value("59"), QStringLiteral("MUNICIPIO DE VILA SERENA"));
        QCOMPARE(fields.value("60"), QStringLiteral("VILA SERENA"));
        QCOMPARE(boleto::parseEmv(fields.value("26")).value(1).value,
                 QStringLiteral("tributos@vilaserena.sp.gov.br"));
        QCOMPARE(boleto::parseEmv(fields.value("62")).value(0).value, divida);
    }

    void refusedBeforeStoring_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("reason");
        QTest::newRow("bank without a layout")
            << QStringList{"748", "0434", "36699", "1", "12345", ""} << "no slip layout";
        QTest::newRow("no wallet")
            << QStringList{"001", "3306-2", "10456-7", "", "1234567", ""} << "carteira";
        QTest::newRow("no agreement")
            << QStringList{"104", "1825", "", "1", "", ""} << "convenio: required";
        QTest::newRow("debt number longer than the layout's")
            << QStringList{"001", "3306-2", "10456-7", "18", "123879", ""} << "nossoNumero";
    }

    void refusedBeforeStoring()
    {
        QFETCH(QStringList, settings);
        QFETCH(QString, reason);
        BoletoSession s;
        QVERIFY(s.open(QStringLiteral("2"), kEstrela));
        QVERIFY(configure(s.database(), settings));
        const int before = boletoCount(s.database());
        const QString error = generate(s);
        QVERIFY2(error.contains(QStringLiteral("Boleto recusado")), qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(boletoCount(s.database()), before);
    }

    // A Pix key no Pix code can carry refuses the boleto like bad bank data does; and a
    // server started on a store with such settings warns about the company at once.
    void badPixSettingsRefusedAndWarned()
    {
        BoletoSession s;
        QVERIFY(s.open(QStringLiteral("2"), kEstrela));
        QSqlQuery q(s.database());
        QVERIFY(q.exec(QStringLiteral("UPDATE EMPRESA SET PIXCHAVE_EMP = '11 94321-4321'"
                                      " WHERE COD_EMP = 2")));
        const int before = boletoCount(s.database());
        const QString error = generate(s);
        QVERIFY2(error.contains(QStringLiteral("Boleto recusado: a chave Pix ou a cidade da "
                                               "empresa 2")),
                 qPrintable(error));
        QCOMPARE(boletoCount(s.database()), before);

        QVERIFY(q.exec(QStringLiteral("UPDATE EMPRESA SET CARTEIRA_EMP = NULL WHERE COD_EMP = 2")));
        TavoServerProcess second;
        QVERIFY(second.start(s.server().dbFile()));
        QString output; // output() hands out what came since the last call
        QTRY_VERIFY2((output += second.output()).contains(QStringLiteral("aviso: empresa 2")),
                     qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("carteira")), qPrintable(output));
    }
};

int main(int argc, char **argv)
{
    TavoApplication app(argc, argv);
    TestBoletoBanks test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_boleto_banks.moc"
