// Methods with real behaviour on tavo-server, through the proxies, with the demo data:
// holidays and working days, debt presence, company CNPJ and agreements, JSON forms of
// data packets, the arrecadação bar code and its segment digit.
#include "TavoServerProcess.h"
#include "boletorender/BoletoRenderer.h"
#include "connection/AccessCode.h"
#include "proxies/UClassePrincipal.h"
#include "shared/common/Exceptions.h"
#include "shared/dataset/DataPacket.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <functional>
#include <memory>

using namespace tavo;

// One server process and one connection serve every test function, and both proxies share that
// connection. A failed call must therefore leave the session usable for the functions that follow,
// which errorsNameTheMethod checks after each of its rows.
class TestCatalogMethods : public QObject
{
    Q_OBJECT

private:
    // Started with no arguments, so every expected holiday, debt, agreement and code below depends
    // on the data that server's store holds.
    test::TavoServerProcess m_server;
    // Both proxies keep a pointer to this connection, so it has to be open before they are made
    // and must outlive them.
    TDBXConnection m_connection;
    // Held by pointer so the proxies can be created only after the connection is open, and
    // released in cleanupTestCase while the server still runs.
    std::unique_ptr<TdtmFinanceiroClient> m_fin;
    std::unique_ptr<TdtmPrincipalClient> m_pri;

private slots:
    void initTestCase();
    void cleanupTestCase();

    void ehFeriado_data();
    void ehFeriado();
    void proximoDiaUtil_data();
    void proximoDiaUtil();
    void debtPresence();
    void companyCnpjAndAgreements();
    void jsonRoundTrip();
    void jsonFromText_data();
    void jsonFromText();
    void segundoDigito_data();
    void segundoDigito();
    void barcodeMatchesBoleto();
    void bankSlipBarcodeMatchesBoleto();
    void errorsNameTheMethod_data();
    void errorsNameTheMethod();
};

void TestCatalogMethods::initTestCase()
{
    // A failed QVERIFY in initTestCase stops the whole case, so no test function runs against a
    // server that did not start.
    QVERIFY(m_server.start());
    // The access code travels as the DSAutentica connection parameter; a wrong code would make
    // every later call fail, not just one test.
    m_connection.open(QStringLiteral("127.0.0.1"), m_server.port(),
                      {{QStringLiteral("DriverName"), QStringLiteral("DataSnap")},
                       {QStringLiteral("DSAutentica"), QString::fromLatin1(kAccessCode)}},
                      ConnectTimeouts{});
    // Made after open, so every proxy call goes over the already authenticated session.
    m_fin = std::make_unique<TdtmFinanceiroClient>(&m_connection);
    m_pri = std::make_unique<TdtmPrincipalClient>(&m_connection);
}

void TestCatalogMethods::cleanupTestCase()
{
    // Only the proxies are released here; the connection and the server process are left to the
    // members' destructors.
    m_fin.reset();
    m_pri.reset();
}

void TestCatalogMethods::ehFeriado_data()
{
    // Company codes are passed as text. Dates may be dd/MM/yyyy or ISO, and the Tiradentes row
    // checks the ISO form.
    QTest::addColumn<QString>("empresa");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("holiday");
    QTest::newRow("new year") << "1"
                              << "01/01/2026" << true;
    QTest::newRow("Tiradentes, ISO date") << "1"
                                          << "2026-04-21" << true;
    // The movable holidays follow Easter. In 2026 Easter Sunday is 05/04, so Good Friday is 03/04,
    // carnival Tuesday 17/02 is 47 days earlier, and Corpus Christi 04/06 is 60 days later.
    QTest::newRow("carnival Monday 2026") << "1"
                                          << "16/02/2026" << true;
    QTest::newRow("carnival Tuesday 2026") << "1"
                                           << "17/02/2026" << true;
    // The day after carnival Tuesday is not a holiday, so only the two carnival days count.
    QTest::newRow("Ash Wednesday") << "1"
                                   << "18/02/2026" << false;
    QTest::newRow("Good Friday 2026") << "1"
                                      << "03/04/2026" << true;
    // Weekend days are not holidays by themselves: Easter Sunday and a plain Saturday both give
    // false.
    QTest::newRow("Easter Sunday itself") << "1"
                                          << "05/04/2026" << false;
    QTest::newRow("Corpus Christi 2026") << "1"
                                         << "04/06/2026" << true;
    QTest::newRow("Good Friday 2025") << "1"
                                      << "18/04/2025" << true;
    // The same calendar day, 20/11, counts only from 2024 on, so the check depends on the year as
    // well as the day.
    QTest::newRow("Consciência Negra before 2024") << "1"
                                                   << "20/11/2023" << false;
    QTest::newRow("Consciência Negra from 2024") << "1"
                                                 << "20/11/2024" << true;
    QTest::newRow("a plain Saturday") << "1"
                                      << "14/03/2026" << false;
    QTest::newRow("municipal, every year") << "1"
                                           << "19/03/2031" << true;
    // A municipal holiday belongs to one company: company 1's 19/03 is not a holiday for company
    // 2.
    QTest::newRow("another company's holiday") << "2"
                                               << "19/03/2026" << false;
    // Company 007 has 24/12 as a holiday in 2026 only; the next row checks that it does not recur
    // in 2027.
    QTest::newRow("municipal, one year only") << "007"
                                              << "24/12/2026" << true;
    QTest::newRow("municipal, other year") << "007"
                                           << "24/12/2027" << false;
}

void TestCatalogMethods::ehFeriado()
{
    QFETCH(QString, empresa);
    QFETCH(QString, date);
    QFETCH(bool, holiday);
    QCOMPARE(m_fin->_EhFeriado(empresa, date), holiday);
}

void TestCatalogMethods::proximoDiaUtil_data()
{
    QTest::addColumn<QString>("empresa");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("next");
    // A date that is already a working day is returned as is. Results always come back as
    // dd/MM/yyyy, even for ISO input (last row).
    QTest::newRow("a working day is itself") << "1"
                                             << "10/03/2026"
                                             << "10/03/2026";
    QTest::newRow("Saturday to Monday") << "1"
                                        << "07/03/2026"
                                        << "09/03/2026";
    // Trace: 14/02/2026 is a Saturday, 15 is Sunday, and 16 and 17 are carnival, so the first
    // working day is 18/02.
    QTest::newRow("over the weekend and carnival") << "1"
                                                   << "14/02/2026"
                                                   << "18/02/2026";
    // Good Friday 03/04 is skipped, then Saturday 04 and Easter Sunday 05, which lands on Monday
    // 06/04.
    QTest::newRow("Good Friday to Monday") << "1"
                                           << "03/04/2026"
                                           << "06/04/2026";
    QTest::newRow("municipal holiday") << "1"
                                       << "19/03/2026"
                                       << "20/03/2026";
    QTest::newRow("not a holiday elsewhere") << "2"
                                             << "19/03/2026"
                                             << "19/03/2026";
    // For 007, Thursday 24/12/2026 is municipal, Friday 25 is Christmas, and 26–27 are the
    // weekend, so the answer is Monday 28/12.
    QTest::newRow("municipal, Christmas, weekend") << "007"
                                                   << "24/12/2026"
                                                   << "28/12/2026";
    // 01/01/2027 is a Friday, so after the weekend of 02–03 the answer is Monday 04/01.
    QTest::newRow("into the next year") << "1"
                                        << "01/01/2027"
                                        << "04/01/2027";
    // 15/11/2026 is a Sunday, so the answer is Monday 16/11.
    QTest::newRow("ISO in, dd/mm/yyyy out") << "1"
                                            << "2026-11-15"
                                            << "16/11/2026";
}

void TestCatalogMethods::proximoDiaUtil()
{
    QFETCH(QString, empresa);
    QFETCH(QString, date);
    QFETCH(QString, next);
    QCOMPARE(m_pri->_ProximoDiaUtil(empresa, date), next);
}

void TestCatalogMethods::debtPresence()
{
    // Debts with an open installment, any module, active or closed registrations.
    QCOMPARE(m_fin->_CNPJTemDivida("2", "88.999.000/0001-98"), 2);
    // _CNPJTemDivida returns a count of debts, not a flag. The CNPJ is accepted with or without
    // punctuation.
    QCOMPARE(m_fin->_CNPJTemDivida("007", "99000111000165"), 1);
    QCOMPARE(m_fin->_CNPJTemDivida("1", "55.666.777/0001-81"), 0); // paid and cancelled only
    QCOMPARE(m_fin->_CNPJTemDivida("1", "44.555.666/0001-81"), 0); // not registered
    QCOMPARE(m_fin->_CNPJTemDivida("2", "11.222.333/0001-81"), 0); // registered in company 1 only
    // An unknown company code gives 0 here rather than the "não cadastrada" error that
    // _ProximoDiaUtil raises for company 99.
    QCOMPARE(m_fin->_CNPJTemDivida("x", "11.222.333/0001-81"), 0);

    // The same rows the debt list shows.
    QVERIFY(m_fin->_CadastroTemDivida("1", "5", "1001"));
    // Blanks around the second and third arguments are ignored.
    QVERIFY(m_fin->_CadastroTemDivida("1", " 5 ", " 1001 "));
    QVERIFY(m_fin->_CadastroTemDivida("1", "1", "1001")); // the IPTU debt
    QVERIFY(!m_fin->_CadastroTemDivida("1", "5", "4001"));
    QVERIFY(!m_fin->_CadastroTemDivida("1", "9", "1001"));
    QVERIFY(!m_fin->_CadastroTemDivida("1", "x", "1001"));
    // Registration numbers are per company: company 2 also has a 1001 with a debt.
    QVERIFY(m_fin->_CadastroTemDivida("2", "5", "1001")); // another company's 1001
}

void TestCatalogMethods::companyCnpjAndAgreements()
{
    QCOMPARE(m_pri->_RecuperaCNPJEmpresa("007"), QStringLiteral("70.707.070/0001-60"));
    // The company code is trimmed. The CNPJ comes back formatted with its dots, slash and dash.
    QCOMPARE(m_pri->_RecuperaCNPJEmpresa(" 1 "), QStringLiteral("13.579.246/0001-01"));

    // The result is a QVariant holding a DataPacket. Company 1 gets two agreement rows, the
    // arrecadação one first.
    const DataPacket f = m_fin->_CarregaConvenios("1").value<DataPacket>();
    QCOMPARE(f.rowCount(), 2);
    // Looks cells up by field name so the checks do not depend on column order.
    const auto cell = [](const DataPacket &p, int row, const char *field) {
        return p.value(row, p.indexOf(QString::fromLatin1(field))).toString();
    };
    QCOMPARE(cell(f, 0, "TIPO_CONV"), QStringLiteral("F"));
    QCOMPARE(cell(f, 0, "CONVENIO"), QStringLiteral("0417"));
    QCOMPARE(cell(f, 0, "PADRAO"), QStringLiteral("S"));
    QCOMPARE(cell(f, 1, "TIPO_CONV"), QStringLiteral("B"));
    QCOMPARE(cell(f, 1, "BANCO"), QStringLiteral("001"));
    QCOMPARE(cell(f, 1, "CONVENIO"), QStringLiteral("10456-7"));
    QCOMPARE(cell(f, 1, "PADRAO"), QStringLiteral("N"));

    const DataPacket b = m_fin->_CarregaConvenios("2").value<DataPacket>();
    QCOMPARE(b.rowCount(), 2);
    // Row order does not follow PADRAO: company 2's standard agreement is its second row.
    QCOMPARE(cell(b, 0, "PADRAO"), QStringLiteral("N")); // bank slip is company 2's standard
    QCOMPARE(cell(b, 1, "PADRAO"), QStringLiteral("S"));
    // An unknown company gives an empty packet, not an error.
    QCOMPARE(m_fin->_CarregaConvenios("99").value<DataPacket>().rowCount(), 0);
}

void TestCatalogMethods::jsonRoundTrip()
{
    DataPacket in(FieldDefs{FieldDef{"NOME", FieldType::String, 30, false},
                            FieldDef{"QTD", FieldType::Integer, 0, false},
                            FieldDef{"VALOR", FieldType::Currency, 0, false},
                            FieldDef{"ATIVO", FieldType::Boolean, 0, false},
                            FieldDef{"VENC", FieldType::Date, 0, false},
                            FieldDef{"GERADO", FieldType::DateTime, 0, false}});
    // Milliseconds are set so the JSON check can show they survive (".123").
    const QDateTime at(QDate(2026, 3, 10), QTime(14, 5, 9, 123));
    in.appendRow();
    in.setValue(0, 0, QStringLiteral("Pão de queijo"));
    in.setValue(0, 1, -7);
    in.setValue(0, 2, 1234.5678);
    in.setValue(0, 3, true);
    // A date in 1850 checks that dates long before the present survive both directions.
    in.setValue(0, 4, QDate(1850, 6, 15));
    in.setValue(0, 5, at);
    // The second row is left all null; its members come back as JSON null, not as missing or empty
    // values.
    in.appendRow(); // all null

    TdtmFinanceiroClient proxy(&m_connection, false);
    // Each row becomes one JSON object keyed by field name.
    const std::optional<QJsonArray> rows = proxy._GeraJSON(QVariant::fromValue(in));
    QVERIFY(rows);
    QCOMPARE(rows->size(), 2);
    const QJsonObject first = rows->at(0).toObject();
    QCOMPARE(first.value("NOME").toString(), QStringLiteral("Pão de queijo"));
    QCOMPARE(first.value("QTD").toInt(), -7);
    // The currency value keeps all four decimals through JSON.
    QCOMPARE(first.value("VALOR").toDouble(), 1234.5678);
    QCOMPARE(first.value("ATIVO").toBool(), true);
    QCOMPARE(first.value("VENC").toString(), QStringLiteral("1850-06-15"));
    QCOMPARE(first.value("GERADO").toString(), QStringLiteral("2026-03-10T14:05:09.123"));
    QVERIFY(rows->at(1).toObject().value("NOME").isNull());

    // Back again: the kinds come from the values; members in name order.
    const DataPacket out = proxy._GeraDataSetJson(rows).value<DataPacket>();
    QCOMPARE(out.rowCount(), 2);
    // Fields are found by name because the packet rebuilt from JSON orders them by member name.
    // Kinds are inferred from the values, so Currency comes back as Float, while dates and
    // date-times are recognised from their text.
    const auto type = [&](const char *name) {
        return out.fields().at(out.indexOf(QString::fromLatin1(name))).type;
    };
    QCOMPARE(type("NOME"), FieldType::String);
    QCOMPARE(type("QTD"), FieldType::Integer);
    QCOMPARE(type("VALOR"), FieldType::Float);
    QCOMPARE(type("ATIVO"), FieldType::Boolean);
    QCOMPARE(type("VENC"), FieldType::Date);
    QCOMPARE(type("GERADO"), FieldType::DateTime);
    QCOMPARE(out.value(0, out.indexOf(u"VENC")).toDate(), QDate(1850, 6, 15));
    QCOMPARE(out.value(0, out.indexOf(u"GERADO")).toDateTime(), at);
    QCOMPARE(out.value(0, out.indexOf(u"NOME")).toString(), QStringLiteral("Pão de queijo"));
    // The all-null row stays null after the round trip.
    QVERIFY(out.isNull(1, out.indexOf(u"QTD")));
}

void TestCatalogMethods::jsonFromText_data()
{
    QTest::addColumn<QString>("text");
    // Expected fields are written as name:type in field order, separated by spaces, and are empty
    // when no field is found.
    QTest::addColumn<QString>("fields"); // name:type, in order
    QTest::addColumn<int>("rows");
    QTest::newRow("empty array") << "[]"
                                 << "" << 0;
    // A member missing from a row leaves that cell null. A holds 1 and 2.5, so its kind widens to
    // float.
    QTest::newRow("members missing in some rows") << R"([{"A":1},{"B":"x"},{"A":2.5,"B":null}])"
                                                  << "A:float B:string" << 3;
    QTest::newRow("mixed kinds become text") << R"([{"A":1},{"A":"um"},{"A":true}])"
                                             << "A:string" << 3;
    QTest::newRow("nested values as JSON text") << R"([{"A":{"x":[1,2]}}])"
                                                << "A:string" << 1;
    // 4294967296 is 2^32, past the 32-bit range, so the field is float rather than integer.
    QTest::newRow("beyond 32 bits is float") << R"([{"A":4294967296}])"
                                             << "A:float" << 1;
}

void TestCatalogMethods::jsonFromText()
{
    QFETCH(QString, text);
    QFETCH(QString, fields);
    QFETCH(int, rows);
    const DataPacket p = m_pri->_GeraDataSetJsonString(text).value<DataPacket>();
    QStringList got;
    for (const FieldDef &f : p.fields())
        got << f.name + u':' + fieldTypeName(f.type);
    QCOMPARE(got.join(u' '), fields);
    QCOMPARE(p.rowCount(), rows);
}

void TestCatalogMethods::segundoDigito_data()
{
    // The third and fourth arguments pick the digit: when modulo equals tpagua the result is 2,
    // otherwise 1.
    QTest::addColumn<QStringList>("args"); // febraagua, febraoutros, tpagua, modulo
    QTest::addColumn<int>("digit");
    QTest::newRow("water module: saneamento") << QStringList{"0418", "0417", "3", "3"} << 2;
    QTest::newRow("other module: prefeituras") << QStringList{"0418", "0417", "3", "5"} << 1;
    // With no water module configured, modulo 5 gives 1. The errors table shows that a matching
    // tpagua without a 4-digit febraagua is rejected.
    QTest::newRow("no water module configured") << QStringList{"", "0417", "", "5"} << 1;
    // Blanks around any argument are trimmed before the comparison.
    QTest::newRow("blanks around") << QStringList{" 0418 ", "0417", " 3", "3 "} << 2;
}

void TestCatalogMethods::segundoDigito()
{
    QFETCH(QStringList, args);
    QFETCH(int, digit);
    QCOMPARE(m_fin->_SegundoDigito(args[0], args[1], args[2], args[3]), digit);
}

void TestCatalogMethods::barcodeMatchesBoleto()
{
    // The worked example of docs/boleto.md: debt 98765 due 10/03/2025, R$ 11.239,20, 0457.
    const QString expected = QStringLiteral("81660000112392004572025031000000000000098765");
    // Fixes every argument of _CodigodebarraArrecadacao except segment, febraban code, water code,
    // due date and value.
    const auto code = [&](const QString &segment, const QString &febraban, const QString &agua,
                          const QString &venc, Currency valor) {
        return m_fin->_CodigodebarraArrecadacao(segment, "0", "N", febraban, agua, "5", "98765",
                                                "1", "1", venc, "13.579.246/0001-01", valor);
    };
    // Currency counts ten-thousandths: 112392000 is 11239.2000.
    QCOMPARE(code("1", "0457", "", "10/03/2025", Currency{112392000}), expected);
    // 112391950 is 11239.1950, which rounds half up to 11239.20 and gives the same code; the ISO
    // due date is accepted too.
    QCOMPARE(code("1", "0457", "", "2025-03-10", Currency{112391950}), expected); // half a cent up

    // What the boleto PDF prints for the same debt, date, value and company.
    boleto::BoletoDocument doc;
    doc.tipoGuia = boleto::GuiaArrecadacao;
    doc.febrabanCode = QStringLiteral("0417");
    doc.divida = 900123;
    doc.vencimento = QDate(2026, 3, 20);
    boleto::BoletoItem a, b;
    a.total = 100.10;
    b.total = 23.45;
    // The item totals 100.10 + 23.45 = 123.55 match the Currency{1235500} passed to the server
    // below.
    doc.itens = {a, b};
    const boleto::BoletoCodes printed = boleto::boletoCodes(doc);
    // Per segundoDigito_data, no water module with modulo 5 gives 1.
    const int segment = m_fin->_SegundoDigito("", "0417", "", "5");
    QCOMPARE(m_fin->_CodigodebarraArrecadacao(QString::number(segment), "0", "N", "0417", "", "5",
                                              "900123", "1", "1", "20/03/2026", "",
                                              Currency{1235500}),
             printed.barcode44);

    // Saneamento uses the water code as the organ.
    const QString water = code("2", "0457", "0999", "10/03/2025", Currency{112392000});
    // Segment 2 with a water code changes the prefix from the expected code's 816 to 826 and puts
    // 0999 at positions 15–18, where the 0457 febraban code stood.
    QCOMPARE(water.left(3), QStringLiteral("826"));
    QCOMPARE(water.mid(15, 4), QStringLiteral("0999"));
}

void TestCatalogMethods::bankSlipBarcodeMatchesBoleto()
{
    // Company 2 issues bank slips (Caixa); the boleto takes bank, agency, account, wallet and
    // beneficiary code from its record (the demo's wallet 1 and code 400021).
    const DataPacket company = m_fin->_CarregaEmpresa("2").value<DataPacket>();
    // Exactly one company record must come back, since the fields are read from row 0.
    QCOMPARE(company.rowCount(), 1);
    const auto field = [&](const char *f) {
        return company.value(0, company.indexOf(QString::fromLatin1(f))).toString();
    };
    boleto::BoletoDocument doc;
    doc.tipoGuia = boleto::GuiaBanco;
    doc.banco = field("BANCO_EMP");
    doc.agencia = field("AGENCIA_EMP");
    doc.conta = field("CONTA_EMP");
    doc.carteira = QStringLiteral("1");
    doc.convenio = QStringLiteral("400021");
    doc.nossoNumero = QStringLiteral("900123");
    doc.divida = 900123;
    doc.vencimento = QDate(2026, 3, 20);
    boleto::BoletoItem a, b;
    a.total = 100.10;
    b.total = 23.45;
    doc.itens = {a, b};
    // The reference code comes from the boleto renderer; each _CodigoDeBarra call below must
    // reproduce it.
    const QString printed = boleto::boletoCodes(doc).barcode44;
    // Bank and account from the company; nosso número from the debt number.
    QCOMPARE(
        m_pri->_CodigoDeBarra("2", "", "20/03/2026", "900123", "1", "", "0", "", Currency{1235500}),
        printed);
    // Given explicitly, the same.
    QCOMPARE(m_pri->_CodigoDeBarra("2", "104", "2026-03-20", "1", "1", "900123", "0", doc.conta,
                                   Currency{1235500}),
             printed);
    // Caixa's free field carries the beneficiary code, not the account; another nosso
    // número changes it.
    QCOMPARE(m_pri->_CodigoDeBarra("2", "", "20/03/2026", "900123", "1", "", "0", "555",
                                   Currency{1235500}),
             printed);
    // Changing nosso número from 900123 to 900124 must change the code, whereas the account "555"
    // above did not.
    QVERIFY(m_pri->_CodigoDeBarra("2", "", "20/03/2026", "900124", "1", "", "0", "",
                                  Currency{1235500}) != printed);
}

void TestCatalogMethods::errorsNameTheMethod_data()
{
    // Each row holds a call on a proxy and a text that the error message must contain, so a row
    // can check just a prefix.
    QTest::addColumn<std::function<void(TdtmFinanceiroClient &)>>("call");
    QTest::addColumn<QString>("message");
    using Call = std::function<void(TdtmFinanceiroClient &)>;
    QTest::newRow("date that does not exist")
        << Call([](auto &p) { p._EhFeriado("1", "31/02/2026"); })
        << "_EhFeriado: data inválida \"31/02/2026\"";
    QTest::newRow("unknown company") << Call([](auto &p) { p._ProximoDiaUtil("99", "10/03/2026"); })
                                     << "Empresa \"99\" não cadastrada";
    QTest::newRow("company CNPJ of no company")
        << Call([](auto &p) { p._RecuperaCNPJEmpresa("abc"); }) << "Empresa \"abc\" não cadastrada";
    QTest::newRow("not JSON") << Call([](auto &p) { p._GeraDataSetJsonString("[{\"A\":"); })
                              << "_GeraDataSetJsonString: JSON inválido";
    QTest::newRow("JSON but not an array")
        << Call([](auto &p) { p._GeraDataSetJsonString("{\"A\":1}"); }) << "deve ser um array JSON";
    QTest::newRow("array of non-objects")
        << Call([](auto &p) { p._GeraDataSetJsonString("[{\"A\":1}, 2]"); })
        << "O elemento 1 do array JSON não é um objeto";
    QTest::newRow("no JSON array") << Call([](auto &p) { p._GeraDataSetJson(std::nullopt); })
                                   << "_GeraDataSetJson: nenhum array JSON recebido";
    QTest::newRow("no data packet")
        << Call([](auto &p) { p._GeraJSON(QVariant(5)); }) << "deve ser um pacote de dados";
    QTest::newRow("water module without water code")
        << Call([](auto &p) { p._SegundoDigito("", "0417", "3", "3"); })
        << "febraagua deve ter 4 dígitos";
    // The segment digit must be 1 to 9, so "0" is refused before any code is built.
    QTest::newRow("segment digit 0") << Call([](auto &p) {
        p._CodigodebarraArrecadacao("0", "", "", "0417", "", "", "1", "", "", "10/03/2026", "",
                                    Currency{100});
    }) << "SegundoDigito deve ser um dígito de 1 a 9";
    QTest::newRow("negative value") << Call([](auto &p) {
        p._CodigodebarraArrecadacao("1", "", "", "0417", "", "", "1", "", "", "10/03/2026", "",
                                    Currency{-100});
    }) << "o valor não pode ser negativo";
    // An 18-digit debt number is refused; only the method and field name of the message are
    // checked.
    QTest::newRow("debt number too long") << Call([](auto &p) {
        p._CodigodebarraArrecadacao("1", "", "", "0417", "", "", "123456789012345678", "", "",
                                    "10/03/2026", "", Currency{100});
    }) << "_CodigodebarraArrecadacao: divida";
    QTest::newRow("bank slip of no company") << Call([](auto &p) {
        p._CodigoDeBarra("99", "", "10/03/2026", "1", "1", "", "0", "", Currency{100});
    }) << "Empresa \"99\" não cadastrada";
    // 1999 falls before the due-date factor begins, and only the method prefix of the message is
    // fixed.
    QTest::newRow("bank slip due before its factor begins") << Call([](auto &p) {
        p._CodigoDeBarra("2", "", "01/01/1999", "1", "1", "", "0", "", Currency{100});
    }) << "_CodigoDeBarra: ";
    QTest::newRow("bank slip without a number") << Call([](auto &p) {
        p._CodigoDeBarra("2", "", "10/03/2026", "", "1", "", "0", "", Currency{100});
    }) << "_CodigoDeBarra: informe nnumero ou codigodivida";
    // A method with no behaviour and a write method fail with different messages, and both name
    // the method.
    QTest::newRow("method without behaviour")
        << Call([](auto &p) { p._RetornaBancoCaixa("1"); })
        << "TdtmFinanceiro._RetornaBancoCaixa não está disponível";
    QTest::newRow("writes refused") << Call([](auto &p) { p._Salvar(QVariant(), QVariant()); })
                                    << "TdtmFinanceiro._Salvar não é permitido";
}

void TestCatalogMethods::errorsNameTheMethod()
{
    QFETCH(std::function<void(TdtmFinanceiroClient &)>, call);
    QFETCH(QString, message);
    // Each row gets a fresh proxy on the shared connection.
    TdtmFinanceiroClient proxy(&m_connection);
    try {
        call(proxy);
        // Reached only when the call did not throw.
        QFAIL("no error");
    } catch (const EDBXError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    // The shared proxy still answers after the error, so a refused call does not end the session.
    QVERIFY(m_fin->_EhFeriado("1", "01/01/2026")); // the session goes on
}

// Runs without a GUI application. The moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_GUILESS_MAIN(TestCatalogMethods)
#include "tst_catalog_methods.moc"
