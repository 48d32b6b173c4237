// The boleto request of the debt window against a real tavo-server: the calls it makes and
// in what order, what the server stores from its two tables, and how it ends when
// something is wrong.
#include "BoletoSession.h"
#include "FixedClock.h"

#include "boleto/AguardeP.h"
#include "debtwindow/UConsDivTAVO.h"
#include "platform/dbx/DBXConnection.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ShellOpen.h"
#include "shared/common/Exceptions.h"
#include "shared/common/FormatSettings.h"
#include "shared/dataset/DataPacket.h"

#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>
#include <optional>

using namespace tavo;
using namespace tavo::test;

namespace {

const QString kPadaria = QStringLiteral("11.222.333/0001-81");       // company 1, registration 1001
const QString kDistribuidora = QStringLiteral("66.777.888/0001-81"); // company 1, registration 5001
const QString kCooperativa = QStringLiteral("99.000.111/0001-65");   // company 7, registration 7001

// The four remote calls the relay records. A request lists the timestamp queries first, then
// generation, then the company load, then the retrieval.
const QString kConsultas = QStringLiteral("TdtmFinanceiro._Consultas");
const QString kGera = QStringLiteral("TdtmFinanceiro._GeraBoletoWEB");
const QString kEmpresa = QStringLiteral("TdtmFinanceiro._CarregaEmpresa");
const QString kRecupera = QStringLiteral("TdtmFinanceiro._RecuperaBoletoQUARO");

// Every row of a table, each as field name -> value.
QList<QVariantMap> rows(QSqlDatabase db, const QString &sql)
{
    // A query that fails is only logged; the list then comes back empty.
    QList<QVariantMap> out;
    QSqlQuery q(db);
    if (!q.exec(sql))
        qWarning() << q.lastError().text();
    while (q.next()) {
        QVariantMap row;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            row.insert(r.fieldName(i).toUpper(),
                       q.value(i)); // PostgreSQL folds names to lower case
        out << row;
    }
    return out;
}

// Gives -1 when the query yields no row, so a broken query cannot pass for an empty table.
int count(QSqlDatabase db, const QString &table)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return q.next() ? q.value(0).toInt() : -1;
}

// What the debt list holds at a row, as the request reads it.
QVariant rowValue(TFConsDivTavo &form, int recNo, const char *field)
{
    // Moves the form's current row as a side effect, so a later read without a row number sees the
    // last row asked for here.
    form.cdsVis.setRecNo(recNo);
    return form.cdsVis.fieldByName(QString::fromLatin1(field)).value();
}

// Runs the click the way a real click runs: through the event loop, where the application
// object hands whatever the handler throws to the default error handler.
void clickThroughEventLoop(TFConsDivTavo &form)
{
    // `ran` lets QTRY_VERIFY wait until the queued call has actually fired. The extra
    // `processEvents` then gives whatever the handler posted one more pass of the loop.
    bool ran = false;
    QTimer::singleShot(0, &form, [&] {
        ran = true;
        form.BtnImprimirClick();
    });
    QTRY_VERIFY(ran);
    QCoreApplication::processEvents();
}

// The desktop's "open", noting whether the please-wait window was still there when asked.
class OpenerSeeingTheWindow final : public ShellOpener
{
public:
    // Installs itself as the global opener for as long as it lives and puts the previous one back
    // when destroyed. Its lifetime therefore bounds the replacement, and nested openers must end
    // in reverse order.
    OpenerSeeingTheWindow() : m_previous(ShellOpener::install(this)) {}
    ~OpenerSeeingTheWindow() override { ShellOpener::install(m_previous); }
    bool open(const QString &path) override
    {
        opened << path;
        // Once the window has been seen at any open, the flag stays true for later opens.
        windowStillShown = windowStillShown || currentAguardeP() != nullptr;
        return true;
    }
    QStringList opened;
    bool windowStillShown = false;

private:
    ShellOpener *m_previous;
};

// A snapshot of the please-wait window taken inside a message callback, because the window is gone
// by the time the click returns.
struct WindowSeen
{
    bool visible;
    QSize size;
    Qt::WindowFlags flags;
    double opacity;
    QString text;
    bool bold;
    QPoint centre;
};

} // namespace

class TestBoletoRequest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (serverBinary().isEmpty())
            QSKIP("tavo-server is not built");
    }

    void twoMarkedRowsMakeSixCallsInOrder_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<quint64>("roundTrips");
        // Each of the three timestamps on a proxy of its own, the three main calls on one
        // shared proxy: one round trip per call; prepare, execute and release each one
        // exchange when taken step by step.
        QTest::newRow("combined") << int(CallStyle::Combined) << quint64(6);
        // Stepwise, each of the six calls costs three exchanges: 3 × 3 for the timestamps plus 3 ×
        // 3 for the main calls = 18, against 6 when combined.
        QTest::newRow("stepwise") << int(CallStyle::Stepwise) << quint64(3 * 3 + 3 * 3);
    }

    void twoMarkedRowsMakeSixCallsInOrder()
    {
        QFETCH(int, style);
        QFETCH(quint64, roundTrips);
        BoletoSession s;
        QVERIFY(s.open(QStringLiteral("1"), kPadaria));
        s.connection().setCallStyle(CallStyle(style));
        // Two marked rows make one LANCAMENTO row and two LANCAMENTO_ITEM rows.
        s.mark({1, 3});
        s.relay().clear();
        // Counted after opening and marking, so only the click's round trips are compared.
        const quint64 before = s.roundTrips();
        OpenerSeeingTheWindow opener;

        s.form().BtnImprimirClick();

        QCOMPARE(opener.opened, QStringList{s.pdfPath()});
        QVERIFY2(!opener.windowStillShown,
                 "the please-wait window must be gone before the viewer opens");

        QCOMPARE(s.relay().executed(),
                 QStringList({kConsultas, kConsultas, kConsultas, kGera, kEmpresa, kRecupera}));
        QCOMPARE(s.roundTrips() - before, roundTrips);
        QCOMPARE(count(s.database(), QStringLiteral("LANCAMENTO")), 1);
        QCOMPARE(count(s.database(), QStringLiteral("LANCAMENTO_ITEM")), 2);

        const QList<QVariantList> values = s.relay().executedValues();
        // The arguments of `_GeraBoletoWEB` are the lançamento packet and then the items packet.
        // Their 48 and 26 fields match the table layouts checked on their own in the tables test.
        const DataPacket lan = values[3].value(0).value<DataPacket>();
        const DataPacket its = values[3].value(1).value<DataPacket>();
        QCOMPARE(lan.rowCount(), 1);
        QCOMPARE(its.rowCount(), 2);
        QCOMPARE(lan.fieldCount(), 48);
        QCOMPARE(its.fieldCount(), 26);
        // `_CarregaEmpresa` gets the company code as it was typed.
        QCOMPARE(values[4].value(0).toString(), QStringLiteral("1"));
        const QVariantList recupera = values[5];
        QCOMPARE(recupera.value(0).toString(), QStringLiteral("1"));
        // Digits only, although the locale's decimal separator is the CNPJ's full stop.
        const QString cnpjEmp = s.form().cdsEmpresa.fieldByName(u"CNPJ_EMP").asString();
        // Guards the fixture: with the full stop as decimal separator (set in `main`), a
        // digits-only result proves the request does not keep the last full stop. SoNumeros does
        // keep it, turning "11.222.333/0001-81" into "11222.333000181" in the tables test.
        QVERIFY(cnpjEmp.contains(QLatin1Char('.')));
        QCOMPARE(recupera.value(1).toString(),
                 QString(cnpjEmp).remove(QRegularExpression(QStringLiteral("\\D"))));
        // The third argument is the boleto key the server stored in the single LANCAMENTO row.
        QCOMPARE(recupera.value(2).toString(),
                 rows(s.database(), QStringLiteral("SELECT BOLETO_DIV FROM LANCAMENTO"))[0]
                     .value(QStringLiteral("BOLETO_DIV"))
                     .toString());
        QCOMPARE(recupera.value(3).toString(), QString());
        QCOMPARE(recupera.value(4).toString(), QStringLiteral("QUARO"));
        QCOMPARE(recupera.value(5).toString(), QStringLiteral("1")); // company 1 prints "F" slips

        QVERIFY(QFile::exists(s.pdfPath()));
        QCOMPARE(s.messages().count(), 0);
        QVERIFY(!currentAguardeP());
        // Both global request tables are released when the request ends.
        QVERIFY(!cdsLAN);
        QVERIFY(!cdsITENS);
        // The company dataset is still on the company the session opened.
        QCOMPARE(s.form().cdsEmpresa.fieldByName(u"COD_EMP").asInteger(), 1);
    }

    // Taxpayer 5001 shows every odd row: a 70-character name, TIPO with blanks around and
    // in lower case, null costs.
    void storedRecordsHoldTheRequestValues()
    {
        const QDateTime clientNow(QDate(2026, 3, 10), QTime(14, 25, 31));
        // The pinned clock makes the stored dates exact: 2026-03-10 14:25:31 gives DATA_LAN
        // 2026-03-10 and a due date of 2026-03-11.
        FixedClock clock(clientNow);
        BoletoSession s;
        QVERIFY(s.open(QStringLiteral("1"), kDistribuidora));
        s.mark({1, 2, 3, 4});
        TFConsDivTavo &f = s.form();
        struct Expected
        {
            QVariant debt, parcela, tp, ano, tipo;
            QList<double> amounts;
        };
        const char *amountFields[] = {"VRORIGINAL",      "VRCORRECAO",   "VRJUROS",
                                      "VRMULTA",         "VRDESCONTO",   "VRACRESCIMO",
                                      "VRHONORARIOS",    "VRCUSTA",      "VRDESCOPRINCIPAL",
                                      "VRDESCOCORRECAO", "VRDESCOMULTA", "VRDESCOJUROS"};
        QList<Expected> expected;
        // The expected values are read from the list before the click, row by row, in the order
        // the items come back when sorted by ITEM.
        for (int recNo : {1, 2, 3, 4}) {
            Expected e{rowValue(f, recNo, "DIVIDA"), rowValue(f, recNo, "PARCELA"),
                       rowValue(f, recNo, "TP"),     rowValue(f, recNo, "EXERCICIO"),
                       rowValue(f, recNo, "TIPO"),   {}};
            for (const char *a : amountFields)
                e.amounts << rowValue(f, recNo, a).toDouble(); // null reads as 0
            expected << e;
        }
        // Check that the fixture really has the odd values the case is about.
        QVERIFY(rowValue(f, 1, "VRCUSTA").isNull()); // the fixture holds what the case needs
        QCOMPARE(rowValue(f, 2, "TIPO").toString(), QStringLiteral(" DIVIDA ATIVA "));
        QCOMPARE(rowValue(f, 4, "TIPO").toString(), QStringLiteral("divida ajuizada"));

        f.BtnImprimirClick();
        QCOMPARE(s.messages().count(), 0);

        const auto lans = rows(s.database(), QStringLiteral("SELECT * FROM LANCAMENTO"));
        QCOMPARE(lans.size(), 1);
        const QVariantMap lan = lans[0];
        QCOMPARE(lan["COD_EMP_LAN"].toInt(), 1);
        // The lançamento is stored with code -1, not with a number the server assigns.
        QCOMPARE(lan["COD_LAN"].toInt(), -1);
        QCOMPARE(lan["TP_LAN"].toInt(), 1);
        QCOMPARE(lan["DATA_LAN"].toString(), QStringLiteral("2026-03-10")); // the date only
        // The 70-character name is stored cut to its first 60 characters.
        QCOMPARE(
            lan["REQUE_LAN"].toString(),
            QStringLiteral("DISTRIBUIDORA REGIONAL DE MATERIAIS DE CONSTRUCAO E FERRAGENS DO NORTE")
                .left(60));
        QCOMPARE(lan["NPARCE_LAN"].toInt(), 1);
        QCOMPARE(lan["TPCALC_LAN"].toString(), QStringLiteral("01 - Parcelas Iguais"));
        QCOMPARE(lan["VENCI_LAN"].toString(), QStringLiteral("2026-03-11")); // tomorrow
        QCOMPARE(lan["COD_MOD_LAN"].toInt(), 1);
        // Trimmed, since a fixed-width text column can come back padded with blanks.
        QCOMPARE(lan["COD_CAD_LAN"].toString().trimmed(), QStringLiteral("5001"));
        QCOMPARE(lan["ESTORNADO_LAN"].toString(), QStringLiteral("N"));
        QCOMPARE(lan["LOGIN_INC_LAN"].toString(), QStringLiteral("QUARO"));
        QVERIFY(!lan["DTA_INC_LAN"].isNull());
        // Every column the request leaves unset must arrive as null, not as a zero or an empty
        // string.
        for (const char *null : {"OBS_LAN",           "FONE_LAN",          "RG_LAN",
                                 "CNPJ_LAN",          "ACRESC_LAN",        "ENTRADA_LAN",
                                 "CUSTAS_LAN",        "DESCONTO_LAN",      "ACRESCIMO_LAN",
                                 "COD_BAIE_LAN",      "BAIRRO_LAN",        "COD_LOGE_LAN",
                                 "LOGRA_LAN",         "NUMEROE_LAN",       "CEPE_LAN",
                                 "COMPLEE_LAN",       "COD_CID_LAN",       "COD_DIV_LAN",
                                 "DATAESTORNO_LAN",   "PROCESSO_LAN",      "DATAPROCESSO_LAN",
                                 "NNUMERO_LAN",       "ULTIMOVENCI_LAN",   "ULTPARCELA_LAN",
                                 "PARCELA_PAR_LAN",   "TP_PAR_LAN",        "COD_NOT_LAN",
                                 "LOGIN_ALT_LAN",     "DTA_ALT_LAN",       "ANO_LAN",
                                 "TIPODOCUMENTO_LAN", "NRO_PRO_FORUM_LAN", "ANO_PRO_FORUM_LAN",
                                 "PROTOCOLO_LAN",     "ENVIOUTJRJ_LAN"})
            QVERIFY2(lan[QString::fromLatin1(null)].isNull(), null);

        const auto items =
            rows(s.database(), QStringLiteral("SELECT * FROM LANCAMENTO_ITEM ORDER BY ITEM"));
        QCOMPARE(items.size(), 4);
        const QVariant situations[] = {2, 2, 3,
                                       QVariant()}; // " DIVIDA ATIVA " trims to 2; lower case: none
        const char *amountColumns[] = {"VALOR_ITS",  "CORRE_ITS",  "JUROS_ITS",  "MULTA_ITS",
                                       "DESCO_ITS",  "ACRE_ITS",   "HONORA_ITS", "CUSTA_ITS",
                                       "DESCOR_ITS", "DESCOC_ITS", "DESCOM_ITS", "DESCOJ_ITS"};
        for (int i = 0; i < 4; ++i) {
            const QVariantMap it = items[i];
            const Expected &e = expected[i];
            QCOMPARE(it["COD_EMP_ITS"].toInt(), 1);
            QCOMPARE(it["COD_DIV_ITS"].toInt(), e.debt.toInt());
            QCOMPARE(it["PARCELA_ITS"].toInt(), e.parcela.toInt());
            QCOMPARE(it["TP_ITS"].toInt(), e.tp.toInt());
            // TP_PAR_TS takes the same TP as TP_ITS.
            QCOMPARE(it["TP_PAR_TS"].toInt(), e.tp.toInt());
            QCOMPARE(it["COD_LAN_ITS"].toInt(), -1);
            QCOMPARE(it["TP_LAN_ITS"].toInt(), 1);
            // EXERCICIO is compared through its text form, then as a number.
            QCOMPARE(it["ANO_ITS"].toInt(), e.ano.toString().toInt());
            // Items carry module 5, while the lançamento itself carries module 1.
            QCOMPARE(it["COD_MOD_ITS"].toInt(), 5);
            QCOMPARE(it["LOGIN_INC_ITS"].toString(), QStringLiteral("QUARO"));
            QVERIFY(!it["DTA_INC_ITS"].isNull());
            QVERIFY(it["LOGIN_ALT_ITS"].isNull());
            QVERIFY(it["DTA_ALT_ITS"].isNull());
            // Nullness is compared first; the value is compared only where one is expected.
            QCOMPARE(it["SITUACAO_ITS"].isNull(), situations[i].isNull());
            if (!situations[i].isNull())
                QCOMPARE(it["SITUACAO_ITS"].toInt(), situations[i].toInt());
            // All twelve amounts must be stored non-null, including those that were null in the
            // list.
            for (int a = 0; a < 12; ++a) {
                QVERIFY2(!it[QString::fromLatin1(amountColumns[a])].isNull(), amountColumns[a]);
                QCOMPARE(it[QString::fromLatin1(amountColumns[a])].toDouble(), e.amounts[a]);
            }
        }
        QCOMPARE(items[0]["CUSTA_ITS"].toDouble(), 0.0); // a null VRCUSTA goes as 0
    }

    void companyWrittenWithZerosIsSevenInTheTables()
    {
        BoletoSession s;
        // The company is typed as "007": the tables must hold 7, while the calls pass the text on
        // unchanged.
        QVERIFY(s.open(QStringLiteral("007"), kCooperativa));
        s.mark({1});
        s.relay().clear();
        s.form().BtnImprimirClick();

        QCOMPARE(rows(s.database(),
                      QStringLiteral("SELECT COD_EMP_LAN FROM LANCAMENTO"))[0]["COD_EMP_LAN"]
                     .toInt(),
                 7);
        QCOMPARE(rows(s.database(),
                      QStringLiteral("SELECT COD_EMP_ITS FROM LANCAMENTO_ITEM"))[0]["COD_EMP_ITS"]
                     .toInt(),
                 7);
        const QList<QVariantList> values = s.relay().executedValues();
        // With one marked row the first two entries go unchecked; the last three must be the main
        // calls in order.
        QCOMPARE(s.relay().executed().mid(2), QStringList({kGera, kEmpresa, kRecupera}));
        QCOMPARE(values[3].value(0).toString(), QStringLiteral("007"));
        QCOMPARE(values[4].value(0).toString(), QStringLiteral("007"));
        QVERIFY(QFile::exists(s.pdfPath()));
    }

    void nothingMarkedAsksForMarksAndCallsNothing()
    {
        BoletoSession s;
        QVERIFY(s.open(QStringLiteral("1"), kPadaria));
        // Starts true, so the check below only passes if the question callback actually ran and
        // found no please-wait window.
        bool windowShown = true;
        s.messages().onQuestion(
            [&](const MessageRequest &) { windowShown = currentAguardeP() != nullptr; });
        const quint64 before = s.roundTrips();

        s.form().BtnImprimirClick();

        QCOMPARE(s.messages().count(), 1);
        QCOMPARE(s.messages().last().kind, MsgKind::Information);
        QCOMPARE(s.messages().last().text,
                 QStringLiteral("É necessário marcar os Lançamentos que constituirão o Boleto."));
        QVERIFY(!windowShown);
        // The request ends before any remote call.
        QCOMPARE(s.roundTrips(), before);
        QVERIFY(!cdsLAN);
        QVERIFY(!cdsITENS);
    }

    void invalidDueDateEndsBeforeAnyCall_data()
    {
        QTest::addColumn<QString>("dueDate");
        QTest::addColumn<QString>("error");
        // An impossible day and an empty text; each message quotes the text exactly as typed.
        QTest::newRow("31 February")
            << QStringLiteral("31/02/2026") << QStringLiteral("'31/02/2026' não é uma data válida");
        QTest::newRow("empty") << QString() << QStringLiteral("'' não é uma data válida");
    }

    void invalidDueDateEndsBeforeAnyCall()
    {
        QFETCH(QString, dueDate);
        QFETCH(QString, error);
        BoletoSession s;
        QVERIFY(s.open(QStringLiteral("1"), kPadaria));
        s.mark({1});
        s.setDueDateText(dueDate);
        const quint64 before = s.roundTrips();

        // Run through the event loop so the thrown error reaches the application's default handler
        // and comes out as a platform message box, rather than leaving the call.
        clickThroughEventLoop(s.form());

        QCOMPARE(s.messages().count(), 1);
        QCOMPARE(s.messages().last().source, MsgSource::PlatformMessageBox);
        QCOMPARE(s.messages().last().kind, MsgKind::Error);
        QCOMPARE(s.messages().last().text, error);
        QCOMPARE(s.roundTrips(), before);
        QVERIFY(!currentAguardeP());
        QVERIFY(!cdsLAN);
        QVERIFY(!cdsITENS);
    }

    // An installment whose item cannot be filled (PARCELA null) is reported, and the
    // boleto of the others is not made without it.
    void failedItemSendsNothing()
    {
        BoletoSession s;
        QVERIFY(s.open(QStringLiteral("1"), kPadaria));
        s.mark({1, 2, 3});
        ClientDataSet &vis = s.form().cdsVis;
        // Row 2's PARCELA is emptied in the list itself, so its item cannot be filled while rows 1
        // and 3 still can.
        vis.setRecNo(2);
        vis.edit();
        vis.fieldByName(u"PARCELA").clear();
        vis.post();
        s.relay().clear();
        // The message comes while the please-wait window is on screen: look at it then.
        std::optional<WindowSeen> seen;
        s.messages().onQuestion([&](const MessageRequest &) {
            if (const TFAguardeP *w = currentAguardeP())
                seen = WindowSeen{w->isVisible(),
                                  w->size(),
                                  w->windowFlags(),
                                  w->windowOpacity(),
                                  w->LPrin->text(),
                                  w->LPrin->font().bold(),
                                  w->frameGeometry().center()};
        });

        s.form().BtnImprimirClick();

        QVERIFY(seen);
        QVERIFY(seen->visible);
        // The window is 225 × 58, frameless, at opacity 220/255 (about 0.86), and centred on the
        // form. Up to 2 pixels of rounding are allowed.
        QCOMPARE(seen->size, QSize(225, 58));
        QVERIFY(seen->flags.testFlag(Qt::FramelessWindowHint));
        QCOMPARE(qRound(seen->opacity * 255), 220);
        QCOMPARE(seen->text, QStringLiteral("Gerando Boleto"));
        QVERIFY(seen->bold);
        QVERIFY((seen->centre - s.form().frameGeometry().center()).manhattanLength() <= 2);
        QCOMPARE(s.messages().texts(),
                 QStringList{QStringLiteral("Erro na Execução da Função: CarregaCDSITENS.")});
        QCOMPARE(s.messages().last().kind, MsgKind::Error);
        // The later rows were still worked through (their timestamps asked), then nothing sent.
        QCOMPARE(s.relay().executed(), QStringList(4, kConsultas));
        // Nothing was stored and no file was written.
        QCOMPARE(count(s.database(), QStringLiteral("LANCAMENTO")), 0);
        QVERIFY(!QFile::exists(s.pdfPath()));
        QVERIFY(s.opener().opened().isEmpty());
        QVERIFY(!currentAguardeP());
        QVERIFY(!cdsLAN);
        QVERIFY(!cdsITENS);
    }

    // The server refuses an installment paid in the meantime: the error goes on to the
    // caller, and nothing of the request stays behind.
    void refusedRequestLeavesNothingBehind()
    {
        BoletoSession s;
        QVERIFY(s.open(QStringLiteral("1"), kPadaria));
        s.mark({1});
        // The debt is marked paid straight in the database after the list was loaded, so the list
        // still offers it while the server refuses it.
        const int debt = rowValue(s.form(), 1, "DIVIDA").toInt();
        QSqlQuery pay(s.database());
        QVERIFY(pay.exec(
            QStringLiteral("UPDATE PARCELA SET SITUACAO = 'P' WHERE COD_EMP = 1 AND COD_DIV = %1")
                .arg(debt)));

        // Called directly, not through the event loop, so the server's error escapes to the test
        // as an exception.
        QVERIFY_THROWS_EXCEPTION(EDBXError, s.form().BtnImprimirClick());

        QVERIFY(!currentAguardeP());
        QVERIFY(!cdsLAN);
        QVERIFY(!cdsITENS);
        QVERIFY(!QFile::exists(s.pdfPath()));
        QVERIFY(s.opener().opened().isEmpty());
    }

    void emptyResultWritesNothingAndKeepsTheEarlierFile()
    {
        BoletoSession s;
        QVERIFY(s.open(QStringLiteral("1"), kPadaria));
        {
            // A file already at the boleto path lets the test tell whether the request overwrote
            // it.
            QFile earlier(s.pdfPath());
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("an earlier boleto");
        }
        // The request is stored under another company, so the server finds no boleto for it.
        QSqlQuery trigger(s.database());
        // PostgreSQL needs a trigger function before the trigger; the other driver's syntax takes
        // the trigger body inline.
        if (s.database().driverName() == u"QPSQL") {
            QVERIFY2(trigger.exec(QStringLiteral(
                         "CREATE FUNCTION elsewhere() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                         "UPDATE LANCAMENTO SET COD_EMP_LAN = 999 WHERE BOLETO_DIV = "
                         "NEW.BOLETO_DIV; RETURN NEW; END $$")),
                     qPrintable(trigger.lastError().text()));
            QVERIFY2(trigger.exec(QStringLiteral("CREATE TRIGGER elsewhere AFTER INSERT ON "
                                                 "LANCAMENTO FOR EACH ROW EXECUTE FUNCTION "
                                                 "elsewhere()")),
                     qPrintable(trigger.lastError().text()));
        } else {
            QVERIFY2(trigger.exec(QStringLiteral(
                         "CREATE TRIGGER elsewhere AFTER INSERT ON LANCAMENTO BEGIN "
                         "UPDATE LANCAMENTO SET COD_EMP_LAN = 999 WHERE BOLETO_DIV = "
                         "NEW.BOLETO_DIV; END")),
                     qPrintable(trigger.lastError().text()));
        }
        s.mark({1});
        s.relay().clear();

        s.form().BtnImprimirClick();

        // The retrieve call is still made; an empty result then leaves the earlier file as it was,
        // opens nothing and shows no message.
        QCOMPARE(s.relay().executed().last(), kRecupera);
        QCOMPARE(s.messages().count(), 0);
        QFile file(s.pdfPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("an earlier boleto"));
        QVERIFY(s.opener().opened().isEmpty());
        QVERIFY(!currentAguardeP());
    }
};

int main(int argc, char **argv)
{
    // The application object exists before the global format settings are changed and before any
    // test runs.
    TavoApplication app(argc, argv);
    // The full stop, as in a CNPJ: the harder case for the company CNPJ sent with the boleto.
    FormatSettings::global().decimalSeparator = QLatin1Char('.');
    TestBoletoRequest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_boleto_request.moc"
