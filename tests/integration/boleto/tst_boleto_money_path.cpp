// The boleto money path through a real tavo-server whose day is fixed (--today): forged and
// repeated _GeraBoletoWEB requests, what the store keeps after each, the numbers answered,
// the supersede marks, and the slips read back with pdftotext.
#include "HostileRelay.h"
#include "TavoServerProcess.h"
#include "connection/AccessCode.h"
#include "platform/dbx/DBXConnection.h"
#include "proxies/UClassePrincipal.h"
#include "shared/catalog/BoletoRequestLayouts.h"
#include "shared/catalog/BoletoRequestRecords.h"
#include "shared/common/Exceptions.h"
#include "shared/dataset/DataPacket.h"

#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <thread>

using namespace tavo;
using namespace tavo::test;

namespace {

const QDate kToday(2026, 12, 12);
const QString kEveryday = QStringLiteral("1001"); // company 1, PADARIA PAO QUENTE

struct Key
{
    int debt;
    int installment;
    int tp = 1;
};

std::unique_ptr<TDBXConnection> connectTo(quint16 port)
{
    auto c = std::make_unique<TDBXConnection>();
    c->open(QStringLiteral("127.0.0.1"), port,
            {{QStringLiteral("DriverName"), QStringLiteral("DataSnap")},
             {QStringLiteral("DSAutentica"), QString::fromLatin1(kAccessCode)}},
            ConnectTimeouts{5000, 120000});
    return c;
}

// A request as the desk client makes it from the debt list of the server's day.
struct BoletoPackets
{
    DataPacket lan{lancamentoLayout()};
    DataPacket its{itensLayout()};
};

BoletoPackets requestFor(const DataPacket &debts, int empresa, const QString &cadastro,
                         const QList<Key> &keys, const QDate &due)
{
    LancamentoRecord lan;
    lan.COD_EMP_LAN = empresa;
    lan.DATA_LAN = kToday;
    lan.COD_CAD_LAN = cadastro;
    lan.VENCI_LAN = due;
    BoletoPackets r;
    r.lan = lancamentoPacket(lan);
    for (const Key &k : keys) {
        int source = -1;
        for (int d = 0; d < debts.rowCount(); ++d)
            if (debts.value(d, debts.indexOf(u"DIVIDA")).toInt() == k.debt &&
                debts.value(d, debts.indexOf(u"PARCELA")).toInt() == k.installment &&
                debts.value(d, debts.indexOf(u"TP")).toInt() == k.tp)
                source = d;
        if (source < 0)
            qFatal("installment %d/%d not in the debt list", k.debt, k.installment);
        appendItem(r.its, itemFromDebtRow(empresa, debtRowOf(debts, source), QStringLiteral("5"),
                                          QDateTime(kToday, QTime(10, 0))));
    }
    return r;
}

// What a call answered: the number, or the server's message.
struct Answer
{
    int divida = 0;
    QString error;
};

Answer geraBoleto(TDBXConnection &conn, const BoletoPackets &r)
{
    Answer a;
    try {
        TdtmFinanceiroClient fin(&conn);
        a.divida = fin._GeraBoletoWEB(QVariant::fromValue(r.lan), QVariant::fromValue(r.its));
    } catch (const std::exception &e) {
        a.error = QString::fromUtf8(e.what());
    }
    return a;
}

QString pdfText(const QByteArray &pdf, const QString &folder)
{
    const QString path = folder + QStringLiteral("/boleto.pdf");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
        return {};
    f.close();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString reais(double value)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(value, 'f', 2);
}

} // namespace

class TestBoletoMoneyPath : public QObject
{
    Q_OBJECT

    TavoServerProcess m_server;
    QTemporaryDir m_scratch;
    std::unique_ptr<TDBXConnection> m_conn;
    QString m_db = QStringLiteral("money-path-check");

    QSqlQuery sql(const QString &text)
    {
        QSqlQuery q(QSqlDatabase::database(m_db));
        if (!q.exec(text))
            qWarning("%s", qPrintable(text));
        return q;
    }
    // Writes to the company's settings, as an administrator would with the sqlite3 shell.
    void exec(const QString &text) { sql(text).finish(); }
    // The first row's values; the statement is finished, so that the next read sees the
    // server's later writes.
    QVariantList row(const QString &text)
    {
        QSqlQuery q = sql(text);
        QVariantList values;
        if (q.next())
            for (int c = 0; c < q.record().count(); ++c)
                values << q.value(c);
        return values;
    }
    int number(const QString &text) { return row(text).value(0, -1).toInt(); }
    int boletos() { return number(QStringLiteral("SELECT COUNT(*) FROM LANCAMENTO")); }
    int items() { return number(QStringLiteral("SELECT COUNT(*) FROM LANCAMENTO_ITEM")); }

    DataPacket debtList(const QString &empresa, const QString &cadastro)
    {
        TdtmFinanceiroClient fin(m_conn.get());
        return fin._RecuperaPRCDivida(empresa, cadastro, QStringLiteral("5")).value<DataPacket>();
    }
    BoletoPackets everyday(const QList<Key> &keys, const QDate &due = kToday.addDays(1))
    {
        return requestFor(debtList(QStringLiteral("1"), kEveryday), 1, kEveryday, keys, due);
    }
    DataPacket fetch(const QString &empresa, int divida, int tipoGuia)
    {
        TdtmFinanceiroClient fin(m_conn.get());
        return fin
            ._RecuperaBoletoQUARO(empresa, QString(), QString::number(divida), QString(),
                                  QStringLiteral("QUARO"), tipoGuia)
            .value<DataPacket>();
    }
    QString slipText(const QString &empresa, int divida, int tipoGuia)
    {
        const DataPacket p = fetch(empresa, divida, tipoGuia);
        return p.rowCount() == 1
                   ? pdfText(p.value(0, p.indexOf(u"RELATORIO")).toByteArray(), m_scratch.path())
                   : QString();
    }

private slots:
    void initTestCase()
    {
        if (serverBinary().isEmpty())
            QSKIP("tavo-server is not built");
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        QVERIFY(m_scratch.isValid());
        QVERIFY(
            m_server.start(QString(), {QStringLiteral("--today"), kToday.toString(Qt::ISODate)}));
        m_conn = connectTo(m_server.port());
        QVERIFY(tavo::test::openTestStore(m_db, m_server.dbFile()).isOpen());
    }
    void cleanupTestCase()
    {
        m_conn.reset();
        QSqlDatabase::database(m_db).close();
        QSqlDatabase::removeDatabase(m_db);
    }

    void theServerDayComesFromItsClock()
    {
        TdtmFinanceiroClient fin(m_conn.get());
        QCOMPARE(fin._GetHorario().date(), kToday);
        // The demo's "due today" installment is due on the server's day, not the machine's.
        const DataPacket debts = debtList(QStringLiteral("1"), kEveryday);
        bool found = false;
        for (int r = 0; r < debts.rowCount(); ++r)
            if (debts.value(r, debts.indexOf(u"DIVIDA")).toInt() == 10012 &&
                debts.value(r, debts.indexOf(u"PARCELA")).toInt() == 4) {
                found = true;
                QCOMPARE(debts.value(r, debts.indexOf(u"VENCIMENTO")).toDate(), kToday);
            }
        QVERIFY(found);
    }

    // Each forged request is refused whole, whatever else it carries, and stores nothing.
    void forgedRequestsAreRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value"); // NAN: the server's own value plus `delta`
        QTest::addColumn<double>("delta");
        QTest::addColumn<QString>("due"); // yyyy-MM-dd, or empty for tomorrow
        QTest::addColumn<QString>("reason");
        const QString changed = QStringLiteral("mudaram desde a consulta");
        QTest::newRow("amount 0.01") << "VALOR_ITS" << 0.01 << 0.0 << "" << changed;
        QTest::newRow("negative amount") << "VALOR_ITS" << -250.0 << 0.0 << "" << changed;
        QTest::newRow("huge amount") << "VALOR_ITS" << 1e12 << 0.0 << "" << changed;
        QTest::newRow("1e308") << "CORRE_ITS" << 1e308 << 0.0 << "" << changed;
        QTest::newRow("interest changed by 0.02")
            << "JUROS_ITS" << double(NAN) << 0.02 << "" << changed;
        QTest::newRow("discount changed by -0.02")
            << "DESCO_ITS" << double(NAN) << -0.02 << "" << changed;
        QTest::newRow("fees invented") << "HONORA_ITS" << 5.0 << 0.0 << "" << changed;
        QTest::newRow("due yesterday") << "" << 0.0 << 0.0 << "2026-12-11"
                                       << "o vencimento 11/12/2026 já passou";
        QTest::newRow("due in 1999") << "" << 0.0 << 0.0 << "1999-06-01"
                                     << "o vencimento 01/06/1999 já passou";
        QTest::newRow("due beyond the horizon") << "" << 0.0 << 0.0 << "2027-12-13"
                                                << "a mais de 365 dias";
        QTest::newRow("due in 9999") << "" << 0.0 << 0.0 << "9999-12-31"
                                     << "a mais de 365 dias";
    }
    void forgedRequestsAreRefused()
    {
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(double, delta);
        QFETCH(QString, due);
        QFETCH(QString, reason);
        BoletoPackets r =
            everyday({{10011, 1}, {10012, 3}},
                     due.isEmpty() ? kToday.addDays(1) : QDate::fromString(due, Qt::ISODate));
        if (!field.isEmpty()) {
            const int col = r.its.indexOf(field);
            r.its.setValue(1, col,
                           std::isnan(value) ? r.its.value(1, col).toDouble() + delta : value);
        }
        const int before = boletos();
        const int beforeItems = items();
        const Answer a = geraBoleto(*m_conn, r);
        QCOMPARE(a.divida, 0);
        QVERIFY2(a.error.startsWith(u"Boleto recusado") && a.error.contains(reason),
                 qPrintable(a.error));
        if (reason == u"mudaram desde a consulta")
            QVERIFY2(a.error.contains(u"Consulte os débitos novamente"), qPrintable(a.error));
        QCOMPARE(boletos(), before);
        QCOMPARE(items(), beforeItems);
    }

    // Within a centavo the request is taken; the slip carries the server's amounts and the
    // store keeps the client's beside them.
    void aCentavoOffIsTakenAndTheServerAmountsPrinted()
    {
        BoletoPackets r = everyday({{10011, 1}}, kToday);
        const int col = r.its.indexOf(u"JUROS_ITS");
        const double serverInterest = r.its.value(0, col).toDouble();
        r.its.setValue(0, col, serverInterest + 0.01);
        const Answer a = geraBoleto(*m_conn, r);
        QVERIFY2(a.divida > 0, qPrintable(a.error));
        const QVariantList stored =
            row(QStringLiteral("SELECT JUROS_ITS, VRJUROS, VRTOTAL FROM LANCAMENTO_ITEM"
                               " WHERE BOLETO_DIV = %1")
                    .arg(a.divida));
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored[0].toDouble(), serverInterest + 0.01);
        QCOMPARE(stored[1].toDouble(), serverInterest);
        const double total = stored[2].toDouble();
        const QString text = slipText(QStringLiteral("1"), a.divida, 1);
        QVERIFY2(text.contains(reais(total)), qPrintable(text));
        QVERIFY2(text.contains(reais(serverInterest)), qPrintable(text));
        // A slip of one kind is not printed as the other.
        QString error;
        try {
            fetch(QStringLiteral("1"), a.divida, 0);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        QVERIFY2(error.contains(u"documento de arrecadação"), qPrintable(error));
    }

    // Four identical requests at once, on four connections: one boleto, one number.
    void identicalRequestsAtOnceGetOneBoleto()
    {
        const BoletoPackets r = everyday({{10012, 5}, {10013, 1}});
        const int before = boletos();
        std::vector<Answer> answers(4);
        std::vector<std::thread> desks;
        const quint16 port = m_server.port();
        for (int d = 0; d < 4; ++d)
            desks.emplace_back([&, d] {
                try {
                    auto conn = connectTo(port);
                    answers[d] = geraBoleto(*conn, r);
                } catch (const std::exception &e) {
                    answers[d].error = QString::fromUtf8(e.what());
                }
            });
        for (auto &t : desks)
            t.join();
        for (const Answer &a : answers)
            QVERIFY2(a.divida > 0 && a.divida == answers[0].divida, qPrintable(a.error));
        QCOMPARE(boletos(), before + 1);
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM LANCAMENTO_ITEM WHERE BOLETO_DIV = %1")
                            .arg(answers[0].divida)),
                 2);
    }

    // The connection drops while _GeraBoletoWEB is answered: the boleto was stored, and the
    // retry gets its number instead of a second boleto.
    void retryAfterACutConnectionGetsTheSameNumber()
    {
        const BoletoPackets r = everyday({{10012, 3}});
        const int before = boletos();
        HostileRelay relay(m_server.port(), HostileRelay::Fault::Truncate,
                           QStringLiteral("TdtmFinanceiro._GeraBoletoWEB"));
        {
            auto cut = connectTo(relay.port());
            const Answer lost = geraBoleto(*cut, r);
            QVERIFY(!lost.error.isEmpty());
        }
        QVERIFY(relay.triggered());
        QCOMPARE(boletos(), before + 1);
        const int stored = number(QStringLiteral("SELECT MAX(BOLETO_DIV) FROM LANCAMENTO"));
        const Answer retry = geraBoleto(*m_conn, r);
        QCOMPARE(retry.divida, stored);
        QCOMPARE(boletos(), before + 1);
        // Another due date is another request: it supersedes the first.
        const Answer other = geraBoleto(*m_conn, everyday({{10012, 3}}, kToday.addDays(2)));
        QVERIFY2(other.divida > stored, qPrintable(other.error));
        QCOMPARE(
            number(QStringLiteral("SELECT SUBSTITUIDO_POR FROM LANCAMENTO WHERE BOLETO_DIV = %1")
                       .arg(stored)),
            other.divida);
    }

    // A request that takes an installment of a live boleto supersedes it; the old slip says
    // so and carries no payment codes; its request again is a new one.
    void overlappingRequestSupersedes()
    {
        const Answer first = geraBoleto(*m_conn, everyday({{10012, 2}, {10012, 6}}));
        QVERIFY2(first.divida > 0, qPrintable(first.error));
        const Answer second = geraBoleto(*m_conn, everyday({{10012, 6}, {10012, 4}}));
        QVERIFY2(second.divida > first.divida, qPrintable(second.error));

        const QVariantList mark = row(QStringLiteral("SELECT SUBSTITUIDO_POR, SUBSTITUIDO_EM"
                                                     " FROM LANCAMENTO WHERE BOLETO_DIV = %1")
                                          .arg(first.divida));
        QCOMPARE(mark.value(0).toInt(), second.divida);
        QCOMPARE(mark.value(1).toString().left(10), kToday.toString(Qt::ISODate));
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM LANCAMENTO_ITEM WHERE BOLETO_DIV = %1"
                                       " AND VIVO = 1")
                            .arg(first.divida)),
                 0);
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM LANCAMENTO WHERE BOLETO_DIV = %1 AND"
                                       " SUBSTITUIDO_POR IS NULL")
                            .arg(second.divida)),
                 1);

        const DataPacket old = fetch(QStringLiteral("1"), first.divida, 1);
        QCOMPARE(old.rowCount(), 1);
        QVERIFY(old.value(0, old.indexOf(u"LINHADIGITAVEL")).toString().isEmpty());
        const QString text =
            pdfText(old.value(0, old.indexOf(u"RELATORIO")).toByteArray(), m_scratch.path());
        QVERIFY2(text.contains(QStringLiteral("SUBSTITUÍDO – NÃO PAGAR")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("substituído pelo boleto nº %1").arg(second.divida)),
                 qPrintable(text));
        const QString live = slipText(QStringLiteral("1"), second.divida, 1);
        QVERIFY(!live.contains(QStringLiteral("SUBSTITUÍDO")));

        // The superseded boleto's request again is a new request, superseding the second.
        const Answer again = geraBoleto(*m_conn, everyday({{10012, 2}, {10012, 6}}));
        QVERIFY2(again.divida > second.divida, qPrintable(again.error));
        QCOMPARE(
            number(QStringLiteral("SELECT SUBSTITUIDO_POR FROM LANCAMENTO WHERE BOLETO_DIV = %1")
                       .arg(second.divida)),
            again.divida);
        // Never two live boletos for one installment.
        QCOMPARE(number(QStringLiteral(
                     "SELECT COUNT(*) FROM (SELECT 1 FROM LANCAMENTO_ITEM WHERE VIVO = 1"
                     " GROUP BY COD_EMP_ITS, COD_DIV_ITS, PARCELA_ITS, TP_ITS HAVING COUNT(*) > 1) "
                     "AS dup")),
                 0);
    }

    // A bank slip for an agency and account written with their check digits; bank data
    // that no slip can carry is refused before anything is stored.
    void bankDataAsBanksWriteIt()
    {
        exec(QStringLiteral("UPDATE EMPRESA SET PADRAOGUIA_EMP = 'B' WHERE COD_EMP = 1"));
        const Answer a = geraBoleto(*m_conn, everyday({{10012, 5}}, kToday.addDays(3)));
        QVERIFY2(a.divida > 0, qPrintable(a.error));
        const DataPacket slip = fetch(QStringLiteral("1"), a.divida, 0);
        // Banco do Brasil with a 7-digit agreement: agreement and number in the free field,
        // agency and account printed with the check digits as written.
        QCOMPARE(slip.value(0, slip.indexOf(u"CODIGOBARRAS")).toString().mid(19, 13),
                 QStringLiteral("0000001234567"));
        QVERIFY(slipText(QStringLiteral("1"), a.divida, 0).contains(u"3306-2 / 10456-7"));

        exec(QStringLiteral("UPDATE EMPRESA SET AGENCIA_EMP = '33O6-2' WHERE COD_EMP = 1"));
        const int before = boletos();
        const Answer bad = geraBoleto(*m_conn, everyday({{10012, 5}}, kToday.addDays(4)));
        exec(QStringLiteral("UPDATE EMPRESA SET PADRAOGUIA_EMP = 'F', AGENCIA_EMP = '3306-2'"
                            " WHERE COD_EMP = 1"));
        QVERIFY2(bad.error.contains(u"dados bancários da empresa 1"), qPrintable(bad.error));
        QCOMPARE(boletos(), before);
        // The boleto stored as a bank slip stays one after the company changed its standard.
        QCOMPARE(fetch(QStringLiteral("1"), a.divida, 0).rowCount(), 1);
    }

    // The 5,200-installment taxpayer: every installment in one boleto, the TOTAL line whole.
    void largestStatementHasItsTotalWhole()
    {
        const DataPacket debts = debtList(QStringLiteral("1"), QStringLiteral("6001"));
        QCOMPARE(debts.rowCount(), 5200);
        QList<Key> keys;
        double total = 0;
        for (int r = 0; r < debts.rowCount(); ++r) {
            keys << Key{debts.value(r, debts.indexOf(u"DIVIDA")).toInt(),
                        debts.value(r, debts.indexOf(u"PARCELA")).toInt(),
                        debts.value(r, debts.indexOf(u"TP")).toInt()};
            total += debts.value(r, debts.indexOf(u"VRTOTAL")).toDouble();
        }
        const Answer a = geraBoleto(
            *m_conn, requestFor(debts, 1, QStringLiteral("6001"), keys, kToday.addDays(5)));
        QVERIFY2(a.divida > 0, qPrintable(a.error));
        const QString text = slipText(QStringLiteral("1"), a.divida, 1);
        const QString totalLine = QStringLiteral("TOTAL (5200 parcelas)");
        const qsizetype at = text.indexOf(totalLine);
        QVERIFY2(at >= 0, qPrintable(text.right(3000)));
        const QString line = text.mid(at, text.indexOf(u'\n', at) - at).simplified();
        QVERIFY2(line.endsWith(u' ' + reais(std::round(total * 100) / 100)), qPrintable(line));
        QVERIFY2(!line.contains(u'…'), qPrintable(line)); // no amount of the line elided
    }

    // The largest value a slip can carry, printed whole in its line and in the TOTAL.
    void largestAmountsPrintWhole()
    {
        exec(QStringLiteral("UPDATE PARCELA SET VRORIGINAL = 999999999.99 WHERE COD_EMP = 2"
                            " AND COD_DIV = 20012 AND PARCELA = 1"));
        exec(QStringLiteral("UPDATE EMPRESA SET PADRAOGUIA_EMP = 'F' WHERE COD_EMP = 2"));
        const DataPacket debts = debtList(QStringLiteral("2"), QStringLiteral("1001"));
        const Answer a = geraBoleto(
            *m_conn, requestFor(debts, 2, QStringLiteral("1001"), {{20012, 1}}, kToday.addDays(1)));
        QVERIFY2(a.divida > 0, qPrintable(a.error));
        const QString text = slipText(QStringLiteral("2"), a.divida, 1);
        QVERIFY2(text.count(QStringLiteral("999.999.999,99")) >= 5, qPrintable(text));
        // Long revenue names are elided; an amount never is.
        QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[0-9,.]…"))), qPrintable(text));

        // A bank slip carries ten digits of value: the same boleto is refused as one.
        exec(QStringLiteral("UPDATE EMPRESA SET PADRAOGUIA_EMP = 'B' WHERE COD_EMP = 2"));
        const int before = boletos();
        const Answer bank = geraBoleto(
            *m_conn, requestFor(debts, 2, QStringLiteral("1001"), {{20012, 1}}, kToday.addDays(2)));
        QVERIFY2(bank.error.contains(u"não cabe no código de barras"), qPrintable(bank.error));
        QCOMPARE(boletos(), before);
    }
};

QTEST_GUILESS_MAIN(TestBoletoMoneyPath)
#include "tst_boleto_money_path.moc"
