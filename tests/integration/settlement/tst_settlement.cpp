// Settling debts from payment files: boletos issued through a real tavo-server, a FEBRABAN
// return file, a CNAB 240 return of bank slips and a Pix statement paying them (in full,
// one centavo short, twice, a superseded slip, after the due date, an unknown code),
// imported with tavo-server --import-return / --import-pix while the server serves, and the
// store and the debt list read back; malformed files refused whole; a repeat refused; a
// killed import leaving the store as it was. On SQLite and on PostgreSQL.
#include "ReturnFileWriter.h"
#include "TavoServerProcess.h"
#include "TestDatabase.h"
#include "boletorender/BarcodeRules.h"
#include "platform/dbx/DBXConnection.h"
#include "proxies/UClassePrincipal.h"
#include "shared/catalog/BoletoRequestLayouts.h"
#include "shared/catalog/BoletoRequestRecords.h"
#include "shared/dataset/DataPacket.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace tavo;
using namespace tavo::test;

namespace {

// Passed as --today to the server and to every import process, so due dates and late payments are
// judged against this fixed day and not the clock.
const QDate kToday(2026, 12, 12);
// Sent as the DSAutentica property when the wire connection is opened in initTestCase.
const QString kAccessCode = QStringLiteral("61961801IZVYKDSQ");
const QString kEveryday = QStringLiteral("1001"); // company 1, FEBRABAN code 0417
// Written into the header of every well-formed FEBRABAN file; the "another agreement" row swaps in
// a different code and expects the file to be refused.
const QString kAgreement = QStringLiteral("0417");
// Company 2 issues Caixa bank slips (beneficiary 400021, registered, issued by the
// beneficiary): nosso número "14" and the debt number in 15 digits. Its taxpayer has the
// same registration code as company 1's.
const QString kBeneficiary = QStringLiteral("400021");

// Picks one installment row out of the debt list; issue() matches a row only when debt,
// installment and TP all agree.
struct Key
{
    int debt;
    int installment;
    // Defaults to 1, so a brace list such as {10011, 1} selects TP 1, the same TP that situation()
    // reads.
    int tp = 1;
};

// Outcome of one import process run to its end.
struct Run
{
    // Stays -1 when the process did not exit normally (crashed or was killed), so checks for 0 or
    // 1 fail.
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

// Qt Test runs the private slots in declaration order against one shared store, so later tests
// rely on earlier ones: the FEBRABAN NSAs go 1, 3, then 4, 5 and 6, and debts paid earlier count
// as already paid later.
class TestSettlement : public QObject
{
    Q_OBJECT

    TavoServerProcess m_server;
    // Holds the files writeFile() creates; they are removed along with the object.
    QTemporaryDir m_scratch;
    // Wire connection to the running server, used by the proxy clients in debtList() and issue().
    std::unique_ptr<TDBXConnection> m_conn;
    // Name of the Qt SQL connection used to read the store directly, bypassing the server.
    QString m_db = QStringLiteral("settlement-check");
    // Counter that keeps each written file name unique within the run.
    int m_files = 0;

    // Boletos issued in initTestCase, by role.
    struct Issued
    {
        // The number _GeraBoletoWEB returned; the store keys the boleto on it as BOLETO_DIV, and
        // the Pix statement uses it as the txid.
        int divida = 0;
        QString barcode;
        // Decoded from the bar code by issue(), so it is exactly the amount a full payment must
        // carry.
        qint64 cents = 0;
    };
    // Boletos issued in initTestCase and shared by the FEBRABAN, Pix, kill and supersede tests.
    Issued m_full, m_short, m_superseded, m_successor, m_late, m_pix;
    // Read once; it selects the SQL dialect in storeState() and the lock probe in the kill test.
    bool m_pg = TestDatabase::onPostgreSql();

    // A failed statement only logs its text; the caller then gets an inactive query whose next()
    // returns false.
    QSqlQuery sql(const QString &text)
    {
        QSqlQuery q(QSqlDatabase::database(m_db));
        if (!q.exec(text))
            qWarning("%s", qPrintable(text));
        return q;
    }
    // Returns the first column of the first row, or an invalid QVariant when there are no rows.
    QVariant value(const QString &text)
    {
        QSqlQuery q = sql(text);
        const QVariant v = q.next() ? q.value(0) : QVariant();
        // Releases the result set so the statement does not stay active on the shared connection
        // between reads.
        q.finish();
        return v;
    }
    // An invalid or NULL value reads as 0.
    int number(const QString &text) { return value(text).toInt(); }
    QString situation(int debt, int installment, int company = 1)
    {
        // QString::arg fills the lowest-numbered placeholder first, so debt fills %1, installment
        // fills %2 and company fills %3, whatever order the text lists them in.
        return value(QStringLiteral("SELECT SITUACAO FROM PARCELA WHERE COD_EMP = %3 AND "
                                    "COD_DIV = %1 AND PARCELA = %2 AND TP = 1")
                         .arg(debt)
                         .arg(installment)
                         .arg(company))
            .toString();
    }
    // Everything an import may change, to compare before and after a refused one.
    QString storeState()
    {
        // Three table counts plus the SITUACAO of every installment joined in key order, separated
        // by slashes; any row written, or any installment whose state changes, alters the string.
        return QStringLiteral("%1/%2/%3/%4")
            .arg(number(QStringLiteral("SELECT COUNT(*) FROM RETORNO_ARQUIVO")))
            .arg(number(QStringLiteral("SELECT COUNT(*) FROM PAGAMENTO")))
            .arg(number(QStringLiteral("SELECT COUNT(*) FROM RETORNO_DIVERGENCIA")))
            .arg(value(QStringLiteral("SELECT %1 FROM (SELECT SITUACAO FROM PARCELA ORDER BY"
                                      " COD_EMP, COD_DIV, PARCELA, TP) s")
                           .arg(m_pg ? QStringLiteral("string_agg(SITUACAO, '')")
                                     : QStringLiteral("group_concat(SITUACAO, '')")))
                     .toString());
    }

    // Asks the server, through the proxy, for the company's open installments; what this returns
    // is what a desk would see.
    DataPacket debtList(int company = 1)
    {
        TdtmFinanceiroClient fin(m_conn.get());
        return fin._RecuperaPRCDivida(QString::number(company), kEveryday, QStringLiteral("5"))
            .value<DataPacket>();
    }
    // Matches on debt and installment only, any TP, and looks up the column indexes on each row.
    bool listed(int debt, int installment, int company = 1)
    {
        const DataPacket debts = debtList(company);
        for (int r = 0; r < debts.rowCount(); ++r)
            if (debts.value(r, debts.indexOf(u"DIVIDA")).toInt() == debt &&
                debts.value(r, debts.indexOf(u"PARCELA")).toInt() == installment)
                return true;
        // This is also the result when the list is empty.
        return false;
    }

    // Issues a boleto for the installments through _GeraBoletoWEB, as the desk does, and
    // reads its bar code back with _RecuperaBoletoQUARO.
    Issued issue(const QList<Key> &keys, const QDate &due, int company = 1)
    {
        // The items are built from the server's own debt rows, so the boleto covers exactly what
        // the server lists as open.
        const DataPacket debts = debtList(company);
        LancamentoRecord lan;
        lan.COD_EMP_LAN = company;
        lan.DATA_LAN = kToday;
        lan.COD_CAD_LAN = kEveryday;
        lan.VENCI_LAN = due;
        DataPacket its{itensLayout()};
        for (const Key &k : keys) {
            // A key with no matching row adds no item, and the boleto then covers fewer
            // installments.
            for (int d = 0; d < debts.rowCount(); ++d)
                if (debts.value(d, debts.indexOf(u"DIVIDA")).toInt() == k.debt &&
                    debts.value(d, debts.indexOf(u"PARCELA")).toInt() == k.installment &&
                    debts.value(d, debts.indexOf(u"TP")).toInt() == k.tp)
                    appendItem(its,
                               itemFromDebtRow(company, debtRowOf(debts, d), QStringLiteral("5"),
                                               QDateTime(kToday, QTime(10, 0))));
        }
        TdtmFinanceiroClient fin(m_conn.get());
        Issued issued;
        // The returned number identifies the boleto in every later call and query.
        issued.divida = fin._GeraBoletoWEB(QVariant::fromValue(lancamentoPacket(lan)),
                                           QVariant::fromValue(its));
        const DataPacket slip =
            fin._RecuperaBoletoQUARO(QString::number(company), QString(),
                                     QString::number(issued.divida), QString(),
                                     QStringLiteral("QUARO"), company == 1 ? 1 : 0)
                .value<DataPacket>();
        // Row 0 of the slip packet carries the 44-digit bar code.
        issued.barcode = slip.value(0, slip.indexOf(u"CODIGOBARRAS")).toString();
        // The value: 11 digits from position 5 of an arrecadação code, 10 from position 10
        // of a bank slip's.
        issued.cents = issued.barcode.startsWith(QLatin1Char('8'))
                           ? issued.barcode.mid(4, 11).toLongLong()
                           : issued.barcode.mid(9, 10).toLongLong();
        return issued;
    }

    QString writeFile(const QByteArray &bytes)
    {
        // Produces file1.txt, file2.txt and so on in the scratch directory.
        const QString path = m_scratch.filePath(QStringLiteral("file%1.txt").arg(++m_files));
        QFile f(path);
        // qFatal ends the whole run, because no test can go on without its input file.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    QProcess *startImport(const QString &option, const QString &path)
    {
        // The test object is the parent, so a process left behind when a QVERIFY returns early is
        // destroyed with the test object.
        auto *p = new QProcess(this);
        // The import runs as a separate tavo-server process on the same store file as the serving
        // one, with the same --today.
        p->start(serverBinary(), {QStringLiteral("--db"), m_server.dbFile(), option, path,
                                  QStringLiteral("--today"), kToday.toString(Qt::ISODate)});
        return p;
    }
    Run import(const QByteArray &bytes, const QString &option = QStringLiteral("--import-return"))
    {
        QProcess *p = startImport(option, writeFile(bytes));
        p->waitForFinished(120000);
        // Output is read only after the wait, so it holds everything the process wrote.
        Run r{p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1,
              QString::fromUtf8(p->readAllStandardOutput()),
              QString::fromUtf8(p->readAllStandardError())};
        // Destroying a QProcess kills the process if it is still running.
        delete p;
        return r;
    }

    // A bar code with valid check digits that no boleto has: our layout, another debt number.
    static QString unknownBarcode(const QString &model)
    {
        // Keeps the first 27 characters of the model and appends 999999 padded to 17 digits, which
        // again makes 44 characters.
        QString code = model.left(27) + QStringLiteral("%1").arg(999999, 17, 10, QLatin1Char('0'));
        // Leaves out index 3, the general check digit, so mod10 runs over the other 43 digits.
        const QString rest = code.left(3) + code.mid(4);
        // With a correct check digit the file passes validation, and only the unknown debt number
        // makes the payment a divergence.
        code[3] = QChar(u'0' + boleto::mod10(rest));
        return code;
    }

private slots:
    void initTestCase()
    {
        // QSKIP ends initTestCase, so every test in the class is skipped.
        if (serverBinary().isEmpty())
            QSKIP("tavo-server is not built");
        QVERIFY(m_scratch.isValid());
        QVERIFY(
            m_server.start(QString(), {QStringLiteral("--today"), kToday.toString(Qt::ISODate)}));
        m_conn = std::make_unique<TDBXConnection>();
        m_conn->open(QStringLiteral("127.0.0.1"), m_server.port(),
                     {{QStringLiteral("DriverName"), QStringLiteral("DataSnap")},
                      {QStringLiteral("DSAutentica"), kAccessCode}},
                     ConnectTimeouts{5000, 120000});
        // A second, direct connection to the same store file, used by sql() and value().
        QVERIFY(openTestStore(m_db, m_server.dbFile()).isOpen());

        const QDate tomorrow = kToday.addDays(1);
        m_full = issue({{10011, 1}}, tomorrow);
        m_short = issue({{10012, 2}}, tomorrow);
        m_superseded = issue({{10012, 3}}, tomorrow);
        // Issuing again for 10012/3 supersedes m_superseded; the QCOMPARE below checks that link
        // through SUBSTITUIDO_POR.
        m_successor = issue({{10012, 3}}, kToday.addDays(2)); // takes over 10012/3
        m_late = issue({{10012, 5}}, tomorrow);
        m_pix = issue({{10012, 6}}, tomorrow);
        for (const Issued *b : {&m_full, &m_short, &m_superseded, &m_successor, &m_late, &m_pix})
            QCOMPARE(b->barcode.size(), 44);
        QCOMPARE(number(QStringLiteral("SELECT SUBSTITUIDO_POR FROM LANCAMENTO WHERE "
                                       "BOLETO_DIV = %1")
                            .arg(m_superseded.divida)),
                 m_successor.divida);
    }
    void cleanupTestCase()
    {
        // The connection is dropped before the named SQL connection is removed, and no
        // QSqlDatabase copy is kept in scope, so removeDatabase does not warn that the connection
        // is still in use.
        m_conn.reset();
        QSqlDatabase::database(m_db).close();
        QSqlDatabase::removeDatabase(m_db);
    }

    // Each malformed file is refused whole with the line at fault, and nothing is stored.
    void malformedFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        const QDate day(2026, 12, 12);
        const QByteArray good =
            febrabanReturn(kAgreement, 1, {{m_full.barcode, day, m_full.cents}});
        // Line and position are 1-based, like the error messages; the replacement overwrites the
        // same number of bytes, so the record length stays 150.
        auto replaced = [&](int line, int pos, const QByteArray &with) {
            QList<QByteArray> lines = good.split('\n');
            lines[line - 1].replace(pos - 1, with.size(), with);
            return lines.join('\n');
        };
        QString badDv = m_full.barcode;
        // Raises the general check digit by one modulo 10 (7 becomes 8, 9 becomes 0), so that
        // digit no longer matches the rest of the code.
        badDv[3] = QChar(u'0' + (badDv[3].digitValue() + 1) % 10);
        // The trailer's sum sits in positions 8 to 24, after "Z" and the six-digit count; adding
        // one and padding back to 17 digits breaks only the total.
        const QByteArray total = QByteArray::number(good.split('\n')[2].mid(7, 17).toLongLong() + 1)
                                     .rightJustified(17, '0');
        // "AUT0001 " occurs only in record G, where the authentication is padded to 23 characters,
        // so dropping one space leaves that record at 149 characters.
        QTest::newRow("short record")
            << QByteArray(good).replace("AUT0001 ", "AUT0001") << "linha 2: o registro tem 149";
        QTest::newRow("long record")
            << QByteArray(good).replace("AUT0001 ", "AUT0001  ") << "linha 2: o registro tem 151";
        QTest::newRow("bad total") << replaced(3, 8, total) << "linha 3: o trailer soma";
        // The real count is 3 (one payment plus header and trailer).
        QTest::newRow("bad count") << replaced(3, 2, "000004") << "linha 3: o trailer conta 4";
        QTest::newRow("bad check digit")
            << febrabanReturn(kAgreement, 1, {{badDv, day, m_full.cents}})
            << "linha 2: o dígito verificador geral";
        QTest::newRow("detail kind") << replaced(2, 1, "H") << "linha 2: entre o A e o Z";
        QTest::newRow("no header") << replaced(1, 1, "B") << "linha 1: o primeiro registro";
        // Position 2 of the header holds the "2" the writer puts there; the expected message reads
        // "1" as a remittance.
        QTest::newRow("a remittance") << replaced(1, 2, "1") << "linha 1: o código de remessa";
        // Cuts at the trailer's "Z", which occurs nowhere earlier in the file, leaving the header
        // and G with their line ends.
        QTest::newRow("no trailer")
            << good.left(good.lastIndexOf("Z")) << "linha 2: o último registro";
        // The payment date fills positions 22 to 29, after "G" and the 20-character field; month
        // 13 and day 45 do not parse.
        QTest::newRow("bad date") << replaced(2, 22, "20261345") << "linha 2: a data de pagamento";
        // The amount received fills positions 82 to 93: 1 + 20 + 8 + 8 + 44 characters come before
        // it.
        QTest::newRow("value not numeric")
            << replaced(2, 82, "00000000A000") << "linha 2: o valor recebido";
        QTest::newRow("another agreement")
            << febrabanReturn(QStringLiteral("9999"), 1, {{m_full.barcode, day, m_full.cents}})
            << "linha 1: o convênio 9999";
        QTest::newRow("empty") << QByteArray() << "linha 1";
    }
    void malformedFilesAreRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        // Taken before the import, so the comparison after it shows that the refusal wrote nothing
        // at all.
        const QString before = storeState();
        const Run r = import(file);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("nada aplicado")), qPrintable(r.err));
        QCOMPARE(storeState(), before);
    }

    void usageErrors()
    {
        QProcess p;
        p.start(serverBinary(), {QStringLiteral("--import-return"), QStringLiteral("x")});
        QVERIFY(p.waitForFinished(30000));
        // Neither file is read: the arguments alone are refused, with exit code 2 rather than the
        // 1 a refused file gives.
        QCOMPARE(p.exitCode(), 2); // no --db
        p.start(serverBinary(),
                {QStringLiteral("--db"), m_server.dbFile(), QStringLiteral("--import-return"),
                 QStringLiteral("x"), QStringLiteral("--import-pix"), QStringLiteral("y")});
        QVERIFY(p.waitForFinished(30000));
        // Both import options at once are refused the same way.
        QCOMPARE(p.exitCode(), 2);
    }

    // The day's return, while the server serves: one payment settles, every other kind of
    // payment is reported and settles nothing.
    void returnFileSettlesAndReports()
    {
        const QDate day(2026, 12, 12);
        const QByteArray file =
            febrabanReturn(kAgreement, 1,
                           {{m_full.barcode, day, m_full.cents, QStringLiteral("AUTFULL")},
                            {m_short.barcode, day, m_short.cents - 1},
                            {m_superseded.barcode, day, m_superseded.cents},
                            {m_successor.barcode, day, m_successor.cents},
                            {m_successor.barcode, day, m_successor.cents}, // paid twice
                            {m_late.barcode, kToday.addDays(3), m_late.cents},
                            {unknownBarcode(m_full.barcode), day, 1234}});
        QVERIFY(listed(10011, 1));
        const Run r = import(file);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("7 pagamentos, 2 baixados, 5 divergências")),
                 qPrintable(r.out));
        for (const char *total : {"TOTAL VALOR 1", "TOTAL SUBSTITUIDO 1", "TOTAL JA_PAGO 1",
                                  "TOTAL APOS_VENCIMENTO 1", "TOTAL DESCONHECIDO 1"})
            QVERIFY2(r.out.contains(QLatin1String(total)), qPrintable(r.out));
        QVERIFY(r.out.contains(QStringLiteral("DIVERGENCIA linha 3 VALOR")));

        QCOMPARE(situation(10011, 1), QStringLiteral("P"));
        QCOMPARE(situation(10012, 2), QStringLiteral("A")); // short by one centavo
        QCOMPARE(situation(10012, 3), QStringLiteral("P")); // by its live boleto
        QCOMPARE(situation(10012, 5), QStringLiteral("A")); // paid late
        QVERIFY(!listed(10011, 1));
        QVERIFY(!listed(10012, 3));
        QVERIFY(listed(10012, 2));
        QVERIFY(listed(10012, 5));

        // The writer credits one day after payment; bank 001 comes from the header and agency
        // 00003306 from num(3306, 8) in record G.
        QSqlQuery pay = sql(
            QStringLiteral(
                "SELECT DATA_PAGAMENTO, DATA_CREDITO, VALOR_CENTAVOS, BANCO, AGENCIA, AUTENTICACAO,"
                " NSA, APLICADO FROM PAGAMENTO WHERE BOLETO_DIV = %1")
                .arg(m_full.divida));
        QVERIFY(pay.next());
        QCOMPARE(pay.value(0).toString(), QStringLiteral("2026-12-12"));
        QCOMPARE(pay.value(1).toString(), QStringLiteral("2026-12-13"));
        QCOMPARE(pay.value(2).toLongLong(), m_full.cents);
        QCOMPARE(pay.value(3).toString(), QStringLiteral("001"));
        QCOMPARE(pay.value(4).toString(), QStringLiteral("00003306"));
        QCOMPARE(pay.value(5).toString(), QStringLiteral("AUTFULL"));
        QCOMPARE(pay.value(6).toInt(), 1);
        QCOMPARE(pay.value(7).toInt(), 1);
        pay.finish();
        // All seven payments are stored, including those that settled nothing.
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM PAGAMENTO")), 7);
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM RETORNO_DIVERGENCIA")), 5);
        QCOMPARE(number(QStringLiteral("SELECT BOLETO_DIV FROM RETORNO_DIVERGENCIA WHERE TIPO"
                                       " = 'SUBSTITUIDO'")),
                 m_superseded.divida);

        // The same file again, and another with the same or a lower sequence: refused.
        const QString before = storeState();
        // Running byte-identical content again is named as a repeat; a different file reusing NSA
        // 1 is refused by its sequence number.
        Run again = import(file);
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QStringLiteral("já foi importado")), qPrintable(again.err));
        again = import(febrabanReturn(kAgreement, 1, {{m_short.barcode, day, m_short.cents}}));
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QStringLiteral("NSA 1")), qPrintable(again.err));
        QCOMPARE(storeState(), before);

        // A gap in the sequence is reported, and the file applied.
        const Run gap =
            import(febrabanReturn(kAgreement, 3, {{m_short.barcode, day, m_short.cents}}));
        QCOMPARE(gap.exitCode, 0);
        QVERIFY2(gap.out.contains(QStringLiteral("TOTAL SEQUENCIA 1")), qPrintable(gap.out));
        QCOMPARE(situation(10012, 2), QStringLiteral("P"));
    }

    // Pix payments by the transaction id the slip's Pix code carries.
    void pixStatementSettles()
    {
        const QByteArray header = "txid,amount,paid_at,end_to_end_id\n";
        // Renders cents as units and two decimals: 12345 becomes "123.45" and 5 becomes "0.05".
        auto amount = [](qint64 cents) {
            return QStringLiteral("%1.%2")
                .arg(cents / 100)
                .arg(cents % 100, 2, 10, QLatin1Char('0'));
        };
        const QByteArray bad = header + "12x!,1.00,2026-12-12T10:00:00-03:00,E1\n";
        const QString before = storeState();
        Run r = import(bad, QStringLiteral("--import-pix"));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("linha 2: txid inválido")), qPrintable(r.err));
        // An amount with a single decimal is refused, again with nothing stored.
        r = import(header + "1,1.5,2026-12-12T10:00:00,E1\n", QStringLiteral("--import-pix"));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("linha 2: valor inválido")), qPrintable(r.err));
        QCOMPARE(storeState(), before);

        // The first row pays m_pix; the second pays m_full, already settled by the return file,
        // and so counts as JA_PAGO.
        const QByteArray statement =
            header +
            QStringLiteral("%1,%2,2026-12-12T09:30:00-03:00,E00000000202612121230abcdef01\n"
                           "%3,%4,2026-12-12T09:31:00-03:00,E00000000202612121231abcdef02\n")
                .arg(m_pix.divida)
                .arg(amount(m_pix.cents))
                .arg(m_full.divida)
                .arg(amount(m_full.cents))
                .toLatin1();
        r = import(statement, QStringLiteral("--import-pix"));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("TOTAL JA_PAGO 1")), qPrintable(r.out));
        QCOMPARE(situation(10012, 6), QStringLiteral("P"));
        QVERIFY(!listed(10012, 6));
        // Importing the same statement a second time is refused.
        QCOMPARE(import(statement, QStringLiteral("--import-pix")).exitCode, 1);
    }

    // Caixa's CNAB 240 return of company 2's bank slips, told from a FEBRABAN one by its
    // record length: paid in full, a centavo short, a superseded slip, its successor twice,
    // an unknown nosso número; an entry confirmation (with a complement segment) is no
    // payment.
    void cnab240ReturnSettlesBankSlips()
    {
        const QDate day(2026, 12, 12);
        const QDate tomorrow = kToday.addDays(1);
        // Company 2's boletos are bank slips, so the prefix check below expects "104".
        const Issued full = issue({{20011, 1}}, tomorrow, 2);
        const Issued shortPaid = issue({{20011, 2}}, tomorrow, 2);
        const Issued old = issue({{20012, 1}}, tomorrow, 2);
        const Issued successor = issue({{20012, 1}}, kToday.addDays(2), 2);
        for (const Issued *b : {&full, &shortPaid, &old, &successor})
            QVERIFY2(b->barcode.startsWith(QLatin1String("104")), qPrintable(b->barcode));
        // "14" followed by the boleto number in 15 digits: boleto 42 gives "14000000000000042",
        // the 17 digits segment T carries.
        auto ours = [](const Issued &b) {
            return QStringLiteral("14%1").arg(b.divida, 15, 10, QLatin1Char('0'));
        };
        const QByteArray file =
            cnab240Return(kBeneficiary, 1,
                          {{ours(shortPaid), day, 0, shortPaid.cents, QStringLiteral("02"), true},
                           {ours(full), day, full.cents},
                           {ours(shortPaid), day, shortPaid.cents - 1},
                           {ours(old), day, old.cents},
                           {ours(successor), day, successor.cents},
                           {ours(successor), day, successor.cents, -1, QStringLiteral("17")},
                           {QStringLiteral("14000000000999999"), day, 1234}});
        QVERIFY(listed(20011, 1, 2));
        const Run r = import(file);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("6 pagamentos, 2 baixados, 4 divergências")),
                 qPrintable(r.out));
        for (const char *total :
             {"TOTAL VALOR 1", "TOTAL SUBSTITUIDO 1", "TOTAL JA_PAGO 1", "TOTAL DESCONHECIDO 1"})
            QVERIFY2(r.out.contains(QLatin1String(total)), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("DIVERGENCIA linha 8 VALOR")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("IGNORADO movimento 02 1")), qPrintable(r.out));

        QCOMPARE(situation(20011, 1, 2), QStringLiteral("P"));
        QCOMPARE(situation(20011, 2, 2), QStringLiteral("A"));
        QCOMPARE(situation(20012, 1, 2), QStringLiteral("P")); // by its live boleto
        // Company 1 also has a debt 20011, and a company 2 return leaves it open.
        QCOMPARE(situation(20011, 1, 1), QStringLiteral("A")); // company 1's debt 20011
        QVERIFY(!listed(20011, 1, 2));
        QVERIFY(!listed(20012, 1, 2));
        QVERIFY(listed(20011, 2, 2));

        // CODIGO is the nosso número; 104 and 007120 are the bank and the code the writer puts in
        // segment T.
        QSqlQuery pay = sql(QStringLiteral("SELECT CODIGO, DATA_PAGAMENTO, DATA_CREDITO,"
                                           " VALOR_CENTAVOS, BANCO, AGENCIA, NSA, APLICADO FROM"
                                           " PAGAMENTO WHERE BOLETO_DIV = %1")
                                .arg(full.divida));
        QVERIFY(pay.next());
        QCOMPARE(pay.value(0).toString(), ours(full));
        QCOMPARE(pay.value(1).toString(), QStringLiteral("2026-12-12"));
        QCOMPARE(pay.value(2).toString(), QStringLiteral("2026-12-13"));
        QCOMPARE(pay.value(3).toLongLong(), full.cents);
        QCOMPARE(pay.value(4).toString(), QStringLiteral("104"));
        QCOMPARE(pay.value(5).toString(), QStringLiteral("007120"));
        QCOMPARE(pay.value(6).toInt(), 1);
        QCOMPARE(pay.value(7).toInt(), 1);
        pay.finish();
        // The file is recorded as bank and beneficiary joined by a slash.
        QCOMPARE(value(QStringLiteral("SELECT CONVENIO FROM RETORNO_ARQUIVO WHERE TIPO ="
                                      " 'CNAB240'"))
                     .toString(),
                 QStringLiteral("104/400021"));
        QCOMPARE(number(QStringLiteral("SELECT BOLETO_DIV FROM RETORNO_DIVERGENCIA WHERE TIPO"
                                       " = 'SUBSTITUIDO' AND CODIGO = '%1'")
                            .arg(ours(old))),
                 old.divida);

        // Once only, and in sequence per beneficiary.
        const QString before = storeState();
        // NSA 1 is accepted here although the FEBRABAN files already used NSA 1, because the
        // sequence is kept per beneficiary.
        Run again = import(file);
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QStringLiteral("já foi importado")), qPrintable(again.err));
        again = import(cnab240Return(kBeneficiary, 1, {{ours(shortPaid), day, shortPaid.cents}}));
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QStringLiteral("NSA 1")), qPrintable(again.err));
        QCOMPARE(storeState(), before);
        // NSA 2 follows on and pays the short installment in full.
        const Run next =
            import(cnab240Return(kBeneficiary, 2, {{ours(shortPaid), day, shortPaid.cents}}));
        QVERIFY2(next.exitCode == 0, qPrintable(next.err));
        QCOMPARE(situation(20011, 2, 2), QStringLiteral("P"));
    }

    // Each malformed CNAB 240 return is refused whole with the line at fault.
    void malformedCnab240Refused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        const QDate day(2026, 12, 12);
        const QString ours = QStringLiteral("14000000000000042");
        // Six records: 1 file header, 2 lot header, 3 T, 4 U, 5 lot trailer and 6 file trailer,
        // each padded to 240 characters.
        const QByteArray good = cnab240Return(kBeneficiary, 9, {{ours, day, 1000}});
        auto replaced = [&](int line, int pos, const QByteArray &with) {
            QList<QByteArray> lines = good.split('\n');
            lines[line - 1].replace(pos - 1, with.size(), with);
            return lines.join('\n');
        };
        auto without = [&](int line) {
            QList<QByteArray> lines = good.split('\n');
            lines.removeAt(line - 1);
            return lines.join('\n');
        };
        QTest::newRow("short record") << replaced(3, 200, "\r\n") << "linha 3: o registro tem";
        // QByteArray::replace changes every occurrence, so all records now carry bank 341.
        QTest::newRow("another bank")
            << QByteArray(good).replace("104", "341") << "linha 1: o retorno CNAB 240 do banco 341";
        // Position 143 of the file header holds the "2" that follows the 30-character bank name
        // and ten blanks.
        QTest::newRow("a remittance") << replaced(1, 143, "1") << "linha 1: o código remessa";
        QTest::newRow("unknown beneficiary")
            << cnab240Return(QStringLiteral("999999"), 9, {{ours, day, 1000}})
            << "linha 1: o beneficiário 999999 do banco 104";
        // The beneficiary code in the lot header starts at position 34, after "T01", "050", "2"
        // and the 15-digit registration.
        QTest::newRow("lot of another beneficiary")
            << replaced(2, 34, "400022") << "linha 2: o lote é do beneficiário 400022";
        QTest::newRow("T without U") << without(4) << "linha 4: o segmento T da linha 3";
        // Position 14 holds the segment letter, after the eight-character prefix and the
        // five-digit sequence.
        QTest::newRow("U before T") << replaced(3, 14, "U") << "linha 3: no retorno cada título";
        QTest::newRow("record sequence") << replaced(4, 9, "00005") << "linha 4: o registro é o";
        // The payment date in segment U starts at 138; day 31 of month 2 does not exist.
        QTest::newRow("bad payment date")
            << replaced(4, 138, "31022026") << "linha 4: a data da ocorrência";
        QTest::newRow("amount not numeric")
            << replaced(4, 78, "00000000000A000") << "linha 4: o valor pago";
        // The lot trailer counts seq + 2 = 4 records; 5 breaks it.
        QTest::newRow("lot count") << replaced(5, 18, "000005") << "linha 5: o trailer do lote";
        // The face total starts at position 30; 1001 against the title's 1000.
        QTest::newRow("lot total")
            << replaced(5, 30, "00000000000001001") << "linha 5: o trailer do lote soma";
        // The file trailer counts seq + 4 = 6 records.
        QTest::newRow("file count")
            << replaced(6, 24, "000007") << "linha 6: o trailer de arquivo conta 7";
        QTest::newRow("no file trailer") << without(6) << "linha 5: o último registro";
    }
    void malformedCnab240Refused()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        const QString before = storeState();
        const Run r = import(file);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("nada aplicado")), qPrintable(r.err));
        QCOMPARE(storeState(), before);
    }

    // An import killed half-way leaves the store as it was; the same file then imports.
    void killedImportLeavesTheStoreAsItWas()
    {
        // Payments of one boleto, paid late, so that the import spends a second or two
        // inside its transaction writing them and their divergences; then one that settles.
        QList<ReturnPayment> many;
        // Each of these is paid after the due date, so none settles, and each adds a payment and a
        // divergence inside one transaction; the last, paid on the due date, settles m_late.
        for (int i = 0; i < 60000; ++i)
            many.append({m_late.barcode, QDate(2026, 12, 14), m_late.cents});
        many.append({m_late.barcode, QDate(2026, 12, 13), m_late.cents});
        // NSA 4 follows the 3 imported by returnFileSettlesAndReports.
        const QByteArray file = febrabanReturn(kAgreement, 4, many);
        const QString path = writeFile(file);
        const QString before = storeState();
        // A separate connection, so that probing for locks never uses the connection storeState()
        // reads through.
        QSqlDatabase probe = openTestStore(QStringLiteral("settlement-probe"), m_server.dbFile());
        QVERIFY(probe.isOpen());
        if (!m_pg) {
            probe.close();
            // Connect options take effect only when the connection opens, so it is reopened; with
            // no busy wait, BEGIN IMMEDIATE fails at once instead of waiting for the import to
            // finish.
            probe.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0")); // busy at once
            QVERIFY(probe.open());
        }
        // True once the import is in its write transaction: on SQLite it holds the write
        // lock; on PostgreSQL it has written the file's row.
        auto lockHeld = [&probe, this] {
            QSqlQuery q(probe);
            if (m_pg) {
                // Unquoted table names are stored in lower case in PostgreSQL, hence
                // 'retorno_arquivo'; only other backends' locks count.
                return q.exec(QStringLiteral("SELECT 1 FROM pg_locks l JOIN pg_class c ON c.oid ="
                                             " l.relation WHERE c.relname = 'retorno_arquivo' AND"
                                             " l.mode = 'RowExclusiveLock' AND l.pid <>"
                                             " pg_backend_pid()")) &&
                       q.next();
            }
            // BEGIN IMMEDIATE succeeds only while no other connection holds SQLite's write lock;
            // it is rolled back at once so the probe never blocks the import.
            if (q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
                q.exec(QStringLiteral("ROLLBACK"));
                return false;
            }
            return true;
        };
        // Kills once as soon as the lock shows and once 200 ms later, deeper into the writes.
        for (int afterLockMs : {0, 200}) {
            QProcess *p = startImport(QStringLiteral("--import-return"), path);
            QVERIFY(p->waitForStarted());
            QElapsedTimer waited;
            waited.start();
            // Polls every 5 ms, for at most 60 s, and stops early if the import ends.
            while (!lockHeld() && waited.elapsed() < 60000 && p->state() == QProcess::Running)
                QTest::qWait(5);
            // An import that finished before the kill would prove nothing about rollback.
            QVERIFY2(p->state() == QProcess::Running, "the import ended before it was killed");
            QTest::qWait(afterLockMs);
            QVERIFY2(p->state() == QProcess::Running, "the import ended before it was killed");
            // QProcess::kill does not let the process clean up, so only the database's own
            // atomicity can undo the partial work.
            p->kill();
            p->waitForFinished();
            delete p;
            if (!m_pg)
                QCOMPARE(value(QStringLiteral("PRAGMA integrity_check")).toString(),
                         QStringLiteral("ok"));
            QCOMPARE(storeState(), before);
        }
        probe.close();
        // The handle is dropped first so that removeDatabase finds no copy still in use.
        probe = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("settlement-probe"));
        QProcess *p = startImport(QStringLiteral("--import-return"), path);
        // The same file, unkilled, now runs to its end.
        QVERIFY(p->waitForFinished(300000));
        QCOMPARE(p->exitCode(), 0);
        delete p;
        QCOMPARE(situation(10012, 5), QStringLiteral("P"));
        // Of the 60001 payments only the last was applied.
        QCOMPARE(number(QStringLiteral("SELECT APLICADOS FROM RETORNO_ARQUIVO WHERE NSA = 4")), 1);
    }

    // A desk on another node may supersede a boleto while a file pays it: the two
    // transactions must never both commit (a live boleto on a paid installment), whichever
    // reaches the boleto first. The desk's side is its request's own statements.
    void importAndSupersedeNeverBothCommit()
    {
        // QSKIP ends the test on SQLite; the rest needs PostgreSQL's concurrent transactions.
        if (!m_pg)
            QSKIP("SQLite's write lock queues a desk's request behind the import");
        const QDate day(2026, 12, 12);
        const QString deskName = QStringLiteral("settlement-desk");
        {
            QSqlDatabase desk = openTestStore(deskName, m_server.dbFile());
            QVERIFY(desk.isOpen());
            // Returns an empty string on success, or the native error code (the SQLSTATE on
            // PostgreSQL).
            auto deskSql = [&desk](const QString &text) {
                QSqlQuery q(desk);
                return q.exec(text) ? QString() : q.lastError().nativeErrorCode();
            };
            // Supersedes only a boleto that is not superseded yet; %1 is the boleto and %2 the one
            // taking over.
            auto supersede = [](int divida, int by) {
                return QStringLiteral("UPDATE LANCAMENTO SET SUBSTITUIDO_POR = %2 WHERE BOLETO_DIV"
                                      " = %1 AND SUBSTITUIDO_POR IS NULL")
                    .arg(divida)
                    .arg(by);
            };

            // The desk read the installment before the import committed, and supersedes after.
            const Issued paid = issue({{10012, 4}}, kToday.addDays(1));
            // Under REPEATABLE READ the snapshot is taken at the first query, the SELECT below, so
            // the desk sees the installment as it was before the import commits.
            QCOMPARE(deskSql(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ")), QString());
            QCOMPARE(deskSql(QStringLiteral("SELECT SITUACAO FROM PARCELA WHERE COD_DIV = 10012 AND"
                                            " PARCELA = 4")),
                     QString());
            const Run r = import(febrabanReturn(kAgreement, 5, {{paid.barcode, day, paid.cents}}));
            QCOMPARE(r.exitCode, 0);
            QCOMPARE(situation(10012, 4), QStringLiteral("P"));
            // 40001 is a serialization failure: the import changed that boleto's row after the
            // desk's snapshot, so the desk cannot supersede a boleto that has just been paid.
            QCOMPARE(deskSql(supersede(paid.divida, m_full.divida)), QStringLiteral("40001"));
            // Ends the failed transaction; its result is not needed.
            deskSql(QStringLiteral("ROLLBACK"));

            // The desk superseded first and commits while the import waits for the boleto: the
            // import is applied again and finds the boleto superseded.
            const Issued taken = issue({{10013, 1}}, kToday.addDays(1));
            QCOMPARE(deskSql(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ")), QString());
            // The update is left uncommitted, so the desk holds the boleto's row lock when the
            // import reaches it.
            QCOMPARE(deskSql(supersede(taken.divida, m_full.divida)), QString());
            QProcess *p = startImport(
                QStringLiteral("--import-return"),
                writeFile(febrabanReturn(kAgreement, 6, {{taken.barcode, day, taken.cents}})));
            QVERIFY(p->waitForStarted());
            QElapsedTimer waited;
            waited.start();
            // Takes any backend waiting on a lock to be the import, blocked on the desk's row.
            while (number(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE"
                                         " wait_event_type = 'Lock'")) == 0 &&
                   waited.elapsed() < 60000 && p->state() == QProcess::Running)
                QTest::qWait(5);
            // An import that never waited did not meet the conflict; its output is included in the
            // failure message.
            if (p->state() != QProcess::Running)
                QFAIL(qPrintable(QStringLiteral("the import did not wait for the boleto: %1 %2")
                                     .arg(QString::fromUtf8(p->readAllStandardOutput()),
                                          QString::fromUtf8(p->readAllStandardError()))));
            // The commit frees the row, and the import goes on to find the boleto superseded: it
            // is reported, and the installment stays open.
            QCOMPARE(deskSql(QStringLiteral("COMMIT")), QString());
            QVERIFY(p->waitForFinished(60000));
            const QString out = QString::fromUtf8(p->readAllStandardOutput());
            QVERIFY2(p->exitCode() == 0, qPrintable(p->readAllStandardError()));
            delete p;
            QVERIFY2(out.contains(QStringLiteral("TOTAL SUBSTITUIDO 1")), qPrintable(out));
            QCOMPARE(situation(10013, 1), QStringLiteral("A"));
            // The handle goes out of scope at the closing brace, before removeDatabase below.
            desk.close();
        }
        QSqlDatabase::removeDatabase(deskName);
    }
};

// Provides main() with a QCoreApplication, whose event loop QProcess signals and QTest::qWait
// need.
QTEST_GUILESS_MAIN(TestSettlement)
#include "tst_settlement.moc"
