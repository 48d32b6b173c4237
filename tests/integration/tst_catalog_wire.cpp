// The proxies over the real wire, against tavo-echo-server: which value goes to which
// position with which kind, what comes back into in/out variables and results, command
// reuse, and who frees a dataset or JSON array that passes through a call.
#include "Dispatch.h"
#include "EchoLog.h"
#include "ProxyFields.h"
#include "proxies/UClassePrincipal.h"
#include "shared/common/Exceptions.h"
#include "shared/dataset/ClientDataSet.h"
#include "shared/wire/Messages.h"

#include <QJsonDocument>
#include <QTest>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace tavo;
using tavo::test::recorded;

namespace {

// Drives generated server-method proxies over a live connection to an echo server and checks both
// sides of each call: what the proxy returns or writes back into in/out arguments, and what the
// server logged per position with its kind. Rows in callShapes pair a lambda that makes the call
// with the expected method name and logged values. Each row opens a fresh connection, so no
// earlier session value changes the echoed defaults. Other tests count round trips to show that
// preparing waits for the first call and is then reused. They also check that datasets and JSON
// arrays stay the caller's, and they walk the whole catalog through callThroughProxy.
struct Proxies
{
    // All three proxies share one connection, so calls through any of them land in the same
    // session and count toward the same round-trip tally.
    explicit Proxies(TDBXConnection *c) : caixa(c), fin(c), pri(c) {}
    TdtmFrenteCaixaClient caixa;
    TdtmFinanceiroClient fin;
    TdtmPrincipalClient pri;
};

// One call: makes it and checks what the proxy read back; then what the server recorded.
struct CallCase
{
    // Makes the call and runs its own QCOMPARE/QVERIFY checks on what came back; a failing check
    // there returns only from the lambda, which is why callShapes looks at currentTestFailed
    // afterwards.
    std::function<void(Proxies &)> call;
    // Command text the server must log: class and method joined by a dot.
    QString method;
    // Expected log of received values, one object per parameter in position order, as built by
    // recorded.
    QJsonArray values;
};

// Builds a two-column packet (a 20-character string and a currency) with one row; NOME carries the
// text so each test's packet can be told apart, and VALOR is always 1.5.
DataPacket onePacket(const QString &text)
{
    DataPacket p(FieldDefs{FieldDef{QStringLiteral("NOME"), FieldType::String, 20, false},
                           FieldDef{QStringLiteral("VALOR"), FieldType::Currency, 0, false}});
    const int row = p.appendRow();
    p.setValue(row, 0, text);
    p.setValue(row, 1, 1.5);
    return p;
}

// Wraps a packet's JSON encoding under "packet", the shape the server is expected to log for
// variant and dataset parameters; deriving it from encodePacket keeps the expectation in step with
// the wire format.
QJsonObject packetRecord(const DataPacket &p)
{
    return QJsonObject{
        {QStringLiteral("packet"), QJsonDocument::fromJson(encodePacket(p)).object()}};
}

// The echo server's answer to a variant result when the session sent no variant yet.
void checkDefaultPacket(const QVariant &v, const QString &method, int pos)
{
    // The default packet holds one row: its first column names the method and its second gives the
    // result's position, which follows the parameters, e.g. 0 for _GetCaixas and 6 for
    // _RecuperaBoletoQUARO.
    QVERIFY(v.canConvert<DataPacket>());
    const DataPacket p = v.value<DataPacket>();
    QCOMPARE(p.rowCount(), 1);
    QCOMPARE(p.value(0, 0).toString(), method);
    QCOMPARE(p.value(0, 1).toInt(), pos);
}

// QJsonArray's + appends one element; this joins arrays.
QJsonArray operator|(QJsonArray a, const QJsonArray &b)
{
    for (const QJsonValue &v : b)
        a.append(v);
    return a;
}

// Expected records for string parameters at positions from..to inclusive, each valued "v" plus its
// position to match the "v0", "v1" arguments the rows pass; strings(15, 16, "inout") gives two
// records, for v15 and v16.
QJsonArray strings(int from, int to, const char *dir = "in")
{
    QJsonArray a;
    for (int i = from; i <= to; ++i)
        a.append(recorded(i, dir, "string", QStringLiteral("v%1").arg(i)));
    return a;
}

} // namespace

// Registering CallCase lets QTest carry it as a column value, std::function included.
Q_DECLARE_METATYPE(CallCase)

class TestCatalogWire : public QObject
{
    Q_OBJECT

private:
    // Started once for the whole test case; each test drains its call log with takeCalls before
    // checking.
    test::EchoServer m_server;

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }

    void callShapes_data();
    void callShapes();
    void dateTimeRoundTrip_data();
    void dateTimeRoundTrip();
    void secondCallReusesPreparedCommand();
    void ownership_data();
    void ownership();
    void refusedMethodReachesCaller();
    void refusedPrepareRunsNothing();
    void everyMethodThroughItsProxy();
};

void TestCatalogWire::callShapes_data()
{
    // The values column is compared as one whole array, so both order and count matter.
    QTest::addColumn<CallCase>("c");

    // Neither parameters nor result: prepared and executed, nothing written or read.
    QTest::newRow("_ReconectarSGBD") << CallCase{
        [](Proxies &p) { p.pri._ReconectarSGBD(); }, "TdtmPrincipal._ReconectarSGBD", {}};
    QTest::newRow("LiberaCurConnection")
        << CallCase{[](Proxies &p) { p.caixa.LiberaCurConnection(); },
                    "TdtmFrenteCaixa.LiberaCurConnection",
                    {}};
    QTest::newRow("_CarregaVariaveis") << CallCase{
        [](Proxies &p) { p.fin._CarregaVariaveis(); }, "TdtmFinanceiro._CarregaVariaveis", {}};

    // Result only, at position 0.
    QTest::newRow("_GetCaixas") << CallCase{[](Proxies &p) {
                                                // With a fresh session and no variant sent yet, the
                                                // expected answer is the default packet.
                                                checkDefaultPacket(p.caixa._GetCaixas(),
                                                                   "TdtmFrenteCaixa._GetCaixas", 0);
                                            },
                                            "TdtmFrenteCaixa._GetCaixas",
                                            {}};
    // String results are expected as "result@" plus the result position, here 0 because there are
    // no parameters.
    QTest::newRow("_VerificaConfiguracoes") << CallCase{
        [](Proxies &p) { QCOMPARE(p.caixa._VerificaConfiguracoes(), QStringLiteral("result@0")); },
        "TdtmFrenteCaixa._VerificaConfiguracoes",
        {}};
    QTest::newRow("_Get_IPCliente") << CallCase{
        [](Proxies &p) { QCOMPARE(p.fin._Get_IPCliente(), QStringLiteral("result@0")); },
        "TdtmFinanceiro._Get_IPCliente",
        {}};
    QTest::newRow("_GetHorario") << CallCase{
        [](Proxies &p) {
            // The expected answer is the same 1850 date-time, before the 1899 epoch, that
            // dateTimeRoundTrip's first row uses.
            QCOMPARE(p.pri._GetHorario(), QDateTime(QDate(1850, 6, 15), QTime(13, 45, 30, 250)));
        },
        "TdtmPrincipal._GetHorario",
        {}};

    // In/out parameters come back from their own positions, before the result.
    QTest::newRow("_VerificaContribuintes") << CallCase{
        [](Proxies &p) {
            // The in/out strings start as "v15" and "v16", so the server logs them at positions 15
            // and 16 like the inputs and writes back "echo:" plus what it got.
            QString cadastro = QStringLiteral("v15"), modulo = QStringLiteral("v16");
            // Seventeen parameters: fifteen plain inputs, then two in/out; here the boolean result
            // only has to be true.
            QVERIFY(p.fin._VerificaContribuintes("v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7",
                                                 "v8", "v9", "v10", "v11", "v12", "v13", "v14",
                                                 cadastro, modulo));
            QCOMPARE(cadastro, QStringLiteral("echo:v15"));
            QCOMPARE(modulo, QStringLiteral("echo:v16"));
        },
        "TdtmFinanceiro._VerificaContribuintes", strings(0, 14) | strings(15, 16, "inout")};
    QTest::newRow("_RecuperaBoletoWEBFX") << CallCase{
        [](Proxies &p) {
            // Between the strings, -7 at position 6 is expected in the log as an integer.
            QString barra = QStringLiteral("v7");
            // The result is the last string the server got: Barra as sent, at position 8.
            QCOMPARE(p.fin._RecuperaBoletoWEBFX("v0", "v1", "v2", "v3", "v4", "v5", -7, barra),
                     QStringLiteral("v7"));
            QCOMPARE(barra, QStringLiteral("echo:v7"));
        },
        "TdtmFinanceiro._RecuperaBoletoWEBFX",
        strings(0, 5) | QJsonArray{recorded(6, "in", "integer", -7)} | strings(7, 7, "inout")};
    QTest::newRow("_AtualizaContribuinte") << CallCase{
        [](Proxies &p) {
            QString codCnt = QStringLiteral("1001");
            // The variant argument holds a DataPacket and is expected in the log as its packet
            // JSON; the integer result 1002 is the same one _RecuperaRelReceita's row expects.
            QCOMPARE(p.pri._AtualizaContribuinte(QVariant::fromValue(onePacket("Ana")), codCnt),
                     1002);
            QCOMPARE(codCnt, QStringLiteral("echo:1001"));
        },
        "TdtmPrincipal._AtualizaContribuinte",
        {recorded(0, "in", "variant", packetRecord(onePacket("Ana"))),
         recorded(1, "inout", "string", "1001")}};

    // TipoGuia travels as its decimal text.
    for (int tipo : {1, 0}) {
        // addRow formats the row name so each value gets its own row; 1 and 0 must be logged as
        // the strings "1" and "0" at position 5.
        QTest::addRow("_RecuperaBoletoQUARO TipoGuia %d", tipo) << CallCase{
            [tipo](Proxies &p) {
                // Six parameters put the default packet's position at 6.
                checkDefaultPacket(p.fin._RecuperaBoletoQUARO("v0", "v1", "v2", "v3", "v4", tipo),
                                   "TdtmFinanceiro._RecuperaBoletoQUARO", 6);
            },
            "TdtmFinanceiro._RecuperaBoletoQUARO",
            strings(0, 4) | QJsonArray{recorded(5, "in", "string", QString::number(tipo))}};
    }

    QTest::newRow("_ValoresAtualizacao") << CallCase{
        [](Proxies &p) {
            // Covers both int extremes, negatives, zero and an empty string, plus a tiny and a
            // huge negative double, so each kind must travel exactly.
            const int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
            // Fourteen parameters put the result at position 14.
            checkDefaultPacket(p.fin._ValoresAtualizacao(lo, -1, 0, 1, 2, 3, 4, hi, "v8", "v9",
                                                         "v10", "", 0.1, -1e300),
                               "TdtmFinanceiro._ValoresAtualizacao", 14);
        },
        "TdtmFinanceiro._ValoresAtualizacao",
        QJsonArray{recorded(0, "in", "integer", std::numeric_limits<int>::min()),
                   recorded(1, "in", "integer", -1), recorded(2, "in", "integer", 0),
                   recorded(3, "in", "integer", 1), recorded(4, "in", "integer", 2),
                   recorded(5, "in", "integer", 3), recorded(6, "in", "integer", 4),
                   recorded(7, "in", "integer", std::numeric_limits<int>::max())} |
            strings(8, 10) |
            QJsonArray{recorded(11, "in", "string", ""), recorded(12, "in", "double", 0.1),
                       recorded(13, "in", "double", -1e300)}};

    // Currency is exact to the ten-thousandth both ways; the result is Juros sent back.
    QTest::newRow("currency") << CallCase{
        [](Proxies &p) {
            // Currency is logged as its raw 64-bit integer in decimal text, so 123456789999
            // arrives as "123456789999" with no rounding; the result echoes Juros, the fifth
            // argument.
            QCOMPARE(p.fin._CalculaHonorarios("1", Currency{123456789999}, Currency{-1},
                                              Currency{0}, Currency{-123456789999}),
                     Currency{-123456789999});
        },
        "TdtmFinanceiro._CalculaHonorarios",
        QJsonArray{recorded(0, "in", "string", "1"), recorded(1, "in", "currency", "123456789999"),
                   recorded(2, "in", "currency", "-1"), recorded(3, "in", "currency", "0"),
                   recorded(4, "in", "currency", "-123456789999")}};
    QTest::newRow("currency at the ends of 64 bits") << CallCase{
        [](Proxies &p) {
            // The 64-bit extremes check that the text form holds at both ends: 9223372036854775807
            // and -9223372036854775808.
            const qint64 hi = std::numeric_limits<qint64>::max(),
                         lo = std::numeric_limits<qint64>::min();
            QCOMPARE(
                p.fin._CalculaHonorarios("1", Currency{hi}, Currency{0}, Currency{0}, Currency{lo}),
                Currency{lo});
        },
        "TdtmFinanceiro._CalculaHonorarios",
        QJsonArray{recorded(0, "in", "string", "1"),
                   recorded(1, "in", "currency", "9223372036854775807"),
                   recorded(2, "in", "currency", "0"), recorded(3, "in", "currency", "0"),
                   recorded(4, "in", "currency", "-9223372036854775808")}};
    QTest::newRow("currency as the last of twelve") << CallCase{
        [](Proxies &p) {
            // The expected result is "v10", the last string argument, as with
            // _RecuperaBoletoWEBFX; the currency at position 11 is not a string, so it does not
            // change the answer.
            QCOMPARE(p.pri._CodigodebarraArrecadacao("v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7",
                                                     "v8", "v9", "v10", Currency{10000}),
                     QStringLiteral("v10"));
        },
        "TdtmPrincipal._CodigodebarraArrecadacao",
        strings(0, 10) | QJsonArray{recorded(11, "in", "currency", "10000")}};

    QTest::newRow("double result") << CallCase{
        [](Proxies &p) { QCOMPARE(p.caixa._TaxaExpedienteDiversas("v0", "v1", "v2"), 3.5); },
        "TdtmFrenteCaixa._TaxaExpedienteDiversas", strings(0, 2)};
    QTest::newRow("integer result")
        << CallCase{[](Proxies &p) { QCOMPARE(p.pri._RecuperaRelReceita("v0", "v1"), 1002); },
                    "TdtmPrincipal._RecuperaRelReceita", strings(0, 1)};

    // A dataset goes as its data packet; a JSON array as itself.
    QTest::newRow("dataset") << CallCase{
        [](Proxies &p) {
            // The dataset lives on the stack past the call; the server must log it under kind
            // "dataset" with the same packet JSON a variant would get.
            ClientDataSet ds;
            ds.setData(onePacket("Bia"));
            p.caixa.sqlAuxAfterClose(ds);
        },
        "TdtmFrenteCaixa.sqlAuxAfterClose",
        {recorded(0, "in", "dataset", packetRecord(onePacket("Bia")))}};
    // Two objects with different keys, so the array has to reach the log unchanged rather than
    // reshaped into uniform rows.
    const QJsonArray rows{QJsonObject{{"A", 1}, {"B", "x"}}, QJsonObject{{"A", 2}}};
    QTest::newRow("JSON array in") << CallCase{
        [rows](Proxies &p) {
            // One parameter puts the default packet's position at 1.
            checkDefaultPacket(p.fin._GeraDataSetJson(rows), "TdtmFinanceiro._GeraDataSetJson", 1);
        },
        "TdtmFinanceiro._GeraDataSetJson",
        {recorded(0, "in", "jsonarray", rows)}};
    QTest::newRow("JSON array out") << CallCase{
        [](Proxies &p) {
            // _GeraJSON returns an optional; in a fresh session the expected array holds one
            // object naming the method and position 1.
            const std::optional<QJsonArray> back =
                p.pri._GeraJSON(QVariant::fromValue(onePacket("Caio")));
            QVERIFY(back);
            QCOMPARE(*back, (QJsonArray{QJsonObject{{"METODO", "TdtmPrincipal._GeraJSON"},
                                                    {"POSICAO", 1}}}));
        },
        "TdtmPrincipal._GeraJSON",
        {recorded(0, "in", "variant", packetRecord(onePacket("Caio")))}};
}

void TestCatalogWire::callShapes()
{
    QFETCH(CallCase, c);
    // Drains anything logged by earlier rows, so only this row's call is compared.
    m_server.takeCalls();
    const auto connection = m_server.connect(); // a fresh session: no earlier values
    // Counted from here, so the connect's own round trip is left out.
    const quint64 before = connection->roundTrips();
    {
        // Scoped so the proxies are destroyed before the count is checked.
        Proxies proxies(connection.get());
        try {
            c.call(proxies);
        } catch (const Exception &e) {
            // An Exception from the call fails this row with its message instead of escaping the
            // test function.
            QFAIL(qPrintable(e.message()));
        }
        // A failed check inside the lambda only returns from the lambda, so the row stops here
        // rather than piling server-side failures on top.
        if (QTest::currentTestFailed())
            return;
    }
    // One round trip: prepared with the execute; the release when the proxy goes waits
    // for no answer.
    QCOMPARE(connection->roundTrips() - before, quint64(1));
    // takeCalls drains the log, so the list holds only this row's call.
    const QList<QJsonObject> calls = m_server.takeCalls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].value("method").toString(), c.method);
    // The whole values array is compared, so a missing, extra or misplaced parameter or a wrong
    // kind fails.
    QCOMPARE(calls[0].value("values").toArray(), c.values);
}

void TestCatalogWire::dateTimeRoundTrip_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<double>("serial");
    QTest::newRow("before 1899 with a time of day")
        << QDateTime(QDate(1850, 6, 15), QTime(13, 45, 30, 250)) << -18095.0 - (49530.25 / 86400.0);
    QTest::newRow("the day before the epoch, 06:00")
        << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
    // 18:00 is three quarters of a day after the epoch: 0.75.
    QTest::newRow("the epoch, 18:00") << QDateTime(QDate(1899, 12, 30), QTime(18, 0)) << 0.75;
    QTest::newRow("a working day")
        << QDateTime(QDate(2026, 3, 10), QTime(9, 30, 15, 500)) << 46091.0 + (34215.5 / 86400.0);
}

void TestCatalogWire::dateTimeRoundTrip()
{
    QFETCH(QDateTime, value);
    QFETCH(double, serial);
    m_server.takeCalls();
    const auto connection = m_server.connect();
    // A fresh connection per row, so the last date-time the server got is the one sent here.
    TdtmFrenteCaixaClient proxy(connection.get());
    proxy._Set_UltAtvSM(value);
    // The echo server answers _GetHorario with the last date-time it got.
    QCOMPARE(proxy._GetHorario(), value);
    // Two calls are logged, the set and the get; only the first carries a value.
    const QList<QJsonObject> calls = m_server.takeCalls();
    QCOMPARE(calls.size(), 2);
    const QJsonObject sent = calls[0].value("values").toArray().at(0).toObject();
    QCOMPARE(sent.value("kind").toString(), QStringLiteral("datetime"));
    // Compared within 1e-9 of a day because the serial is a double; on a miss the message prints
    // the sent value to twelve places.
    QVERIFY2(qAbs(sent.value("value").toDouble() - serial) < 1e-9,
             qPrintable(QString::number(sent.value("value").toDouble(), 'f', 12)));
}

void TestCatalogWire::secondCallReusesPreparedCommand()
{
    // A new connection; the connect is its first round trip.
    const auto connection = m_server.connect();
    {
        // Constructed and destroyed without a call, to show that neither step sends anything.
        TdtmPrincipalClient unused(connection.get());
    }
    QCOMPARE(connection->roundTrips(),
             quint64(1));          // the connect only: a proxy alone costs nothing
    QVERIFY(connection->isOpen()); // and freeing it leaves the connection alone

    TdtmPrincipalClient proxy(connection.get());
    using Fields = ProxyFields<TdtmPrincipalClient>;
    // ProxyFields reads the proxy's command for one method, which stays null until that method is
    // first called.
    QVERIFY(!Fields::command(proxy, u"_LocalizaCNT_CNPJ"));
    proxy._LocalizaCNT_CNPJ("1", "11222333000181");
    // Kept to show that the second call uses the same command object.
    TDBXCommand *const prepared = Fields::command(proxy, u"_LocalizaCNT_CNPJ");
    QVERIFY(prepared);
    QCOMPARE(connection->roundTrips(), quint64(2)); // prepared with the execute
    proxy._LocalizaCNT_CNPJ("1", "11222333000181");
    QCOMPARE(connection->roundTrips(), quint64(3)); // the execute by its handle
    QCOMPARE(Fields::command(proxy, u"_LocalizaCNT_CNPJ"), prepared);
    QVERIFY(!Fields::command(proxy, u"_RecuperaCNT_CNPJ")); // other methods untouched

    // Another proxy prepares afresh.
    TdtmPrincipalClient other(connection.get());
    other._LocalizaCNT_CNPJ("1", "11222333000181");
    QCOMPARE(connection->roundTrips(), quint64(4));
    // Four messages for four round trips: the unused proxy sent nothing, and the two live proxies
    // have released nothing yet.
    QCOMPARE(connection->messagesSent(), quint64(4));
}

void TestCatalogWire::ownership_data()
{
    // The ownership test runs with the instance-owner flag both ways, and its checks are the same
    // either way.
    QTest::addColumn<bool>("instanceOwner");
    QTest::newRow("FInstanceOwner set") << true;
    QTest::newRow("FInstanceOwner clear") << false;
}

// Datasets and JSON arrays handed to a proxy stay the caller's, on the stack or anywhere,
// whatever the flag; what comes back is a value. Run under AddressSanitizer too.
void TestCatalogWire::ownership()
{
    QFETCH(bool, instanceOwner);
    const auto connection = m_server.connect();
    // Datasets on the stack: if the proxy freed them, the reads after its scope would touch freed
    // memory, which AddressSanitizer would report.
    ClientDataSet first;
    first.setData(onePacket("Ana"));
    ClientDataSet second;
    second.setData(onePacket("Bia"));
    const QJsonArray array{QJsonObject{{"A", 1}}};
    std::optional<QJsonArray> back;
    std::optional<QJsonArray> backAgain;
    {
        TdtmFinanceiroClient proxy(connection.get(), instanceOwner);
        proxy.sqlAuxBeforeOpen(first);
        // If the proxy took the dataset over, passing it twice would free it twice.
        proxy.sqlAuxBeforeOpen(first); // the same dataset again
        proxy.sqlAuxBeforeOpen(second);
        proxy._GeraDataSetJson(array);
        // An empty QVariant goes in; the result comes back by value into back, which outlives the
        // proxy.
        back = proxy._GeraJSON(QVariant()); // the echo server returns the array it got
        QVERIFY(back);
        QCOMPARE(*back, array);
        // Called again, the server still answers with the array, and backAgain is a separate value
        // from back.
        backAgain = proxy._GeraJSON(QVariant());
        QCOMPARE(*backAgain, array);
    }
    // Still the caller's, alive and whole after the proxy is gone.
    QCOMPARE(first.recordCount(), 1);
    QCOMPARE(second.fieldByName(u"NOME").asString(), QStringLiteral("Bia"));
    QCOMPARE(*back, array);
}

void TestCatalogWire::refusedMethodReachesCaller()
{
    const auto connection = m_server.connect();
    TdtmFinanceiroClient proxy(connection.get());
    try {
        // The server refuses this method; the test expects an EDBXError whose message names the
        // command text.
        proxy._ExecDireto(QStringLiteral("DELETE FROM PARCELA"));
        // Reached only if no exception was thrown.
        QFAIL("no error");
    } catch (const EDBXError &e) {
        QVERIFY2(e.message().contains(QLatin1String("TdtmFinanceiro._ExecDireto")),
                 qPrintable(e.message()));
    }
    // After the refusal, a different method still works through the same proxy.
    QCOMPARE(proxy._RecuperaRelReceita("1", "2"), 1002); // the proxy and the session go on
}

// A session with no room for one more command: the call fails with the server's refusal
// and nothing runs; the proxy's next call fails as one on a command never prepared; a
// released command makes room again. Message for message the same whether the prepare
// travels with the execute or before it.
void TestCatalogWire::refusedPrepareRunsNothing()
{
    // All the held commands are prepared with the same text the proxy will use.
    const QString text = QStringLiteral("TdtmPrincipal._LocalizaCNT_CNPJ");
    // Runs the scenario on a fresh connection in the given call style and returns a trace of
    // results, messages and "ran N" counts; each attempt's round trips go to roundTrips.
    const auto outcome = [&](CallStyle style, QList<quint64> *roundTrips) {
        QStringList seen;
        const auto connection = m_server.connect();
        connection->setCallStyle(style);
        std::vector<std::unique_ptr<TDBXCommand>> held;
        // 4096 prepared commands fill the session, so the proxy's own prepare finds no room.
        for (int i = 0; i < 4096; ++i) {
            held.emplace_back(connection->CreateCommand());
            held.back()->Text = text;
            held.back()->Prepare();
        }
        // Drops whatever the preparing logged, so each "ran" count covers one attempt only.
        m_server.takeCalls();
        const auto attempt = [&](TdtmPrincipalClient &proxy) {
            const quint64 before = connection->roundTrips();
            try {
                // The result is appended as text, so a success shows "1" and a failure its
                // message.
                seen << QString::number(proxy._LocalizaCNT_CNPJ("1", "11222333000181"));
            } catch (const EDBXError &e) {
                seen << e.message();
            }
            // How many calls the server logged as run during this attempt.
            seen << QStringLiteral("ran %1").arg(m_server.takeCalls().size());
            *roundTrips << connection->roundTrips() - before;
        };
        TdtmPrincipalClient proxy(connection.get());
        // First attempt: the refused prepare costs one round trip and runs nothing.
        attempt(proxy);
        // Second attempt on the same proxy fails on the client side as a call on a command never
        // prepared, with no round trip.
        attempt(proxy);
        // Destroying the last held command releases it and frees one place.
        held.pop_back(); // its release frees a place
        // A fresh proxy prepares from scratch: two round trips in stepwise style (prepare, then
        // execute), one in combined style.
        TdtmPrincipalClient other(connection.get());
        attempt(other);
        connection->close(); // the held commands go with the session
        return seen;
    };
    QList<quint64> stepwiseTrips, combinedTrips;
    const QStringList stepwise = outcome(CallStyle::Stepwise, &stepwiseTrips);
    QCOMPARE(stepwise,
             (QStringList{"Comandos preparados demais nesta conexão", "ran 0",
                          "Parameter index 0 out of range for " + text + " (0 parameters)", "ran 0",
                          "1", "ran 1"}));
    // Round trips per attempt: refused prepare 1, client-side failure 0, prepare then execute 2.
    QCOMPARE(stepwiseTrips, (QList<quint64>{1, 0, 2}));
    // Combined style must give the same trace; only the last attempt's round-trip count differs.
    QCOMPARE(outcome(CallStyle::Combined, &combinedTrips), stepwise);
    QCOMPARE(combinedTrips, (QList<quint64>{1, 0, 1}));
}

// All 210 rows, each through its own proxy method (tavo-call's switch over the rows):
// every value reaches its position with the catalog's kind, in/out values come back.
void TestCatalogWire::everyMethodThroughItsProxy()
{
    // A one-column, one-row packet as JSON text, passed for every dataset parameter.
    const QString packet = QStringLiteral(
        R"({"fields":[{"name":"A","type":"string","size":5,"required":false}],"rows":[["x"]]})");
    // Builds each argument as text from the parameter's kind and position, so values differ by
    // position: at position 3 an integer gets "-3", a double "3.25", a currency "3.0001" and a
    // string "s3".
    const auto argumentFor = [&](const ParamInfo &p, int pos) -> QString {
        switch (p.kind) {
        case ValueKind::Integer:
            return QString::number(-pos);
        case ValueKind::Double:
            return QStringLiteral("%1.25").arg(pos);
        case ValueKind::Currency:
            return QStringLiteral("%1.0001").arg(pos);
        case ValueKind::DateTime:
            // One fixed date-time text is used for every date-time parameter.
            return QStringLiteral("10/03/2026 09:30");
        case ValueKind::Variant:
            return QStringLiteral("var%1").arg(pos);
        case ValueKind::DataSet:
            return packet;
        case ValueKind::JSONArray:
            return QStringLiteral("[%1]").arg(pos);
        // Strings and any other kind get "s" plus the position; below, only strings are checked
        // against this text.
        default:
            return QStringLiteral("s%1").arg(pos);
        }
    };
    const auto connection = m_server.connect();
    m_server.takeCalls();
    int called = 0;
    // Each catalog row is called through its generated proxy method by callThroughProxy, all on
    // the one shared connection.
    for (const MethodInfo &m : serverMethods()) {
        QStringList args;
        for (int pos = 0; pos < m.paramCount; ++pos)
            args << argumentFor(m.params[pos], pos);
        if (m.methodName == u"_RecuperaBoletoQUARO")
            args[5] = QStringLiteral("7"); // TipoGuia, an integer sent as its text
        call::CallResult result;
        try {
            result = call::callThroughProxy(*connection, m, args);
        } catch (const EDBXError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("não é permitido")),
                     qPrintable(e.message()));
            // Skips the log checks, since a refused call has nothing to compare.
            continue; // refused on every server
        }
        ++called;
        const QList<QJsonObject> calls = m_server.takeCalls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].value("method").toString(), m.commandText);
        const QJsonArray values = calls[0].value("values").toArray();
        // One logged value per parameter, in position order.
        QCOMPARE(values.size(), m.paramCount);
        QList<QString> inOut;
        for (int pos = 0; pos < m.paramCount; ++pos) {
            const QJsonObject v = values[pos].toObject();
            QCOMPARE(v.value("kind").toString(), valueKindName(m.params[pos].kind));
            // Only string values are compared as text; other kinds are checked by their kind
            // alone.
            if (m.params[pos].kind == ValueKind::String)
                QCOMPARE(v.value("value").toString(), args[pos]);
            // Each in/out parameter is expected back as "echo:" plus its argument, in position
            // order.
            if (m.params[pos].direction == ParamDirection::InOut)
                inOut << QStringLiteral("echo:") + args[pos];
        }
        QList<QString> readBack;
        for (const call::OutValue &v : result.inOut)
            readBack << v.value.toString();
        // The proxy must return the in/out values in that same order and with the same text.
        QCOMPARE(readBack, inOut);
        // hasResult must follow the catalog: true exactly when the row declares a result kind.
        QCOMPARE(result.hasResult, m.result != ValueKind::None);
        if (result.hasResult)
            QVERIFY2(result.result.value.isValid(), qPrintable(m.commandText));
    }
    // 210 rows minus three refused methods in each of three classes leaves 201 calls.
    QCOMPARE(called, 210 - 3 * 3); // _ExecDireto, _ExecDiretoLOG and _Salvar in each class
}

QTEST_GUILESS_MAIN(TestCatalogWire)
#include "tst_catalog_wire.moc"
