// tavo-call as a user runs it (QProcess): against the real tavo-server with its demo data,
// and against tavo-echo-server for in/out values, negative numbers and exact currency.
#include "EchoLog.h"
#include "TavoServerProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

// Runs the tavo-call binary named by TAVO_CALL_BIN as a child process and checks its exit code,
// stdout and stderr exactly.
class TestTavoCall : public QObject
{
    Q_OBJECT

private:
    // exitCode stays -1 when the process crashed or was killed, so it never equals a real exit
    // code.
    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };

    tavo::test::TavoServerProcess m_server;
    tavo::test::EchoServer m_echo;

    // A port of 0 adds no --port option, for runs such as --list and --help that need no server.
    Run run(QStringList args, quint16 port = 0) const
    {
        if (port)
            args = QStringList{QStringLiteral("--port"), QString::number(port)} + args;
        QProcess p;
        p.start(qEnvironmentVariable("TAVO_CALL_BIN"), args);
        // A run that has not ended after 30 s is killed, and its result then carries exit code -1.
        if (!p.waitForFinished(30000))
            p.kill();
        return Run{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                   QString::fromUtf8(p.readAllStandardOutput()),
                   QString::fromUtf8(p.readAllStandardError())};
    }
    quint16 echoPort() const;

private slots:
    void initTestCase();
    void packetAsTable();
    void packetAsJson();
    void scalars_data();
    void scalars();
    void inOutAndExactValues();
    void errors_data();
    void errors();
    void listAndHelp();
};

void TestTavoCall::initTestCase()
{
    // Every test needs the binary's path; an empty variable stops the whole class here.
    QVERIFY(!qEnvironmentVariableIsEmpty("TAVO_CALL_BIN"));
    QVERIFY(
        m_server
            .start()); // the real server first: the echo server's start repoints TAVO_SERVER_BIN
    QVERIFY(m_echo.start());
}

void TestTavoCall::packetAsTable()
{
    // Company 1 of the demo data, printed as a text table.
    const Run r = run({"TdtmFinanceiro._CarregaEmpresa", "1"}, m_server.port());
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.err.isEmpty());
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4); // header, rule, one row, count
    QVERIFY(lines[0].startsWith(QLatin1String("COD_EMP  NOME_EMP")));
    QVERIFY(lines[1].startsWith(QLatin1String("-------  ")));
    QCOMPARE(lines[3], QStringLiteral("(1 linha)"));
    // Columns line up: each value starts under its field name; numbers to the right.
    for (const auto &[field, value] :
         {std::pair{"NOME_EMP", "Município de Santa Aurora"},
          std::pair{"CNPJ_EMP", "13.579.246/0001-01"}, std::pair{"UF_EMP", "MG"}})
        QCOMPARE(lines[2].indexOf(QString::fromUtf8(value)),
                 lines[0].indexOf(QLatin1String(field)));
    // The integer 1 is right-aligned in a column as wide as "COD_EMP" (7 characters: six spaces
    // and "1"), followed by the two-space column gap.
    QVERIFY(lines[2].startsWith(QLatin1String("      1  ")));
}

void TestTavoCall::packetAsJson()
{
    // The company code is given as "007" here, and the packet comes back as JSON.
    const Run r = run({"--json", "TdtmFinanceiro._CarregaEmpresa", "007"}, m_server.port());
    QCOMPARE(r.exitCode, 0);
    const QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(doc.value("method").toString(), QStringLiteral("TdtmFinanceiro._CarregaEmpresa"));
    const QJsonObject packet = doc.value("result").toObject();
    const QJsonArray fields = packet.value("fields").toArray();
    int cnpj = -1;
    // The column is found by name, so the check does not depend on the order of the fields.
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].toObject().value("name").toString() == QLatin1String("CNPJ_EMP"))
            cnpj = i;
    QVERIFY(cnpj >= 0);
    // The value of the first row in that column.
    QCOMPARE(packet.value("rows").toArray().at(0).toArray().at(cnpj).toString(),
             QStringLiteral("70.707.070/0001-60"));
}

void TestTavoCall::scalars_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out");
    // The CNPJ is given with its punctuation, and a boolean result prints as "True".
    QTest::newRow("boolean") << QStringList{"TdtmPrincipal._LocalizaCNT_CNPJ", "1",
                                            "11.222.333/0001-81"}
                             << "True\n";
    QTest::newRow("string") << QStringList{"TdtmFrenteCaixa._ProximoDiaUtil", "1", "03/04/2026"}
                            << "06/04/2026\n";
    QTest::newRow("integer") << QStringList{"TdtmFinanceiro._CNPJTemDivida", "2", "88999000000198"}
                             << "2\n";
    // Even with no in/out parameters, the JSON output carries an empty inOut object beside the
    // method and result.
    QTest::newRow("JSON")
        << QStringList{"--json", "TdtmFinanceiro._EhFeriado", "1", "21/04/2026"}
        << "{\"inOut\":{},\"method\":\"TdtmFinanceiro._EhFeriado\",\"result\":true}\n";
}

void TestTavoCall::scalars()
{
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    const Run r = run(args, m_server.port());
    // A successful call writes nothing to stderr, and stdout must match to the final newline.
    QCOMPARE(r.err, QString());
    QCOMPARE(r.out, out);
    QCOMPARE(r.exitCode, 0);
}

void TestTavoCall::inOutAndExactValues()
{
    // The echo server answers a string result with the last string sent (Barra) and
    // returns in/out strings as "echo:" + what it got.
    Run r = run({"TdtmFinanceiro._RecuperaBoletoWEBFX", "1", "2", "3", "4", "5", "6", "-7", "816"},
                echoPort());
    QCOMPARE(r.err, QString());
    // The result line comes first, then one "name = value" line for each in/out parameter.
    QCOMPARE(r.out, QStringLiteral("816\nBarra = echo:816\n"));

    // The text "null" is given as the argument for the variant parameter; CodCNT is the in/out
    // string.
    r = run({"--json", "TdtmPrincipal._AtualizaContribuinte", "null", "1001"}, echoPort());
    QCOMPARE(QJsonDocument::fromJson(r.out.toUtf8())
                 .object()
                 .value("inOut")
                 .toObject()
                 .value("CodCNT")
                 .toString(),
             QStringLiteral("echo:1001"));

    // Currency is read and printed exactly; the result is the last currency sent.
    r = run(
        {"TdtmFinanceiro._CalculaHonorarios", "1", "12345678.9999", "0", "0,5", "-12345678.9999"},
        echoPort());
    // The negative value survives with all four decimals, with no rounding or exponent form.
    QCOMPARE(r.out, QStringLiteral("-12345678.9999\n"));
    const QList<QJsonObject> calls = m_echo.takeCalls();
    QVERIFY(!calls.isEmpty());
    // The last recorded call is the _CalculaHonorarios one above.
    const QJsonArray values = calls.last().value("values").toArray();
    // Currency travels as an integer scaled by 10^4: 12345678.9999 × 10000 = 123456789999.
    QCOMPARE(values.at(1).toObject().value("value").toString(), QStringLiteral("123456789999"));
    // "0,5" with a decimal comma is read as 0.5, which scaled by 10^4 gives 5000.
    QCOMPARE(values.at(3).toObject().value("value").toString(), QStringLiteral("5000"));
}

// In this table, argument and option errors exit with 2 before any server answer is needed, while
// refusals from the server and connection failures exit with 1.
void TestTavoCall::errors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("realServer"); // else a port where nothing listens
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown method") << QStringList{"TdtmFinanceiro._Inexistente", "1"} << true << 2
                                    << "método desconhecido: TdtmFinanceiro._Inexistente";
    QTest::newRow("too few arguments") << QStringList{"TdtmFinanceiro._CarregaEmpresa"} << true << 2
                                       << "recebe 1 argumento(s); foram dados 0";
    QTest::newRow("too many arguments") << QStringList{"TdtmPrincipal._GetHorario", "x"} << true
                                        << 2 << "recebe 0 argumento(s); foram dados 1";
    QTest::newRow("not an integer")
        << QStringList{"TdtmFinanceiro._EstornaBaixaTavo", "1", "2", "3", "4", "x"} << true << 2
        << "argumento 5 (TipoGuia, integer): \"x\" não é um inteiro";
    // Currency has four decimal places, so a fifth makes the argument invalid; only the start of
    // the message is matched.
    QTest::newRow("currency with five decimals")
        << QStringList{"TdtmFinanceiro._CalculaHonorarios", "1", "1.00001", "0", "0", "0"} << true
        << 2 << "argumento 2 (Valor, currency)";
    // Not finite: a usage error, never a number on the wire.
    for (const char *notFinite : {"nan", "inf", "-inf", "1e400"})
        QTest::addRow("double %s", notFinite)
            << QStringList{"TdtmFinanceiro._ValoresAtualizacaoN",
                           "1",
                           "1",
                           "1",
                           "5",
                           "01/01/2026",
                           "01/01/2026",
                           QString::fromLatin1(notFinite),
                           "0"}
            << true << 2
            << QStringLiteral("argumento 7 (vrpagamento, double): \"%1\" não é um número finito")
                   .arg(QString::fromLatin1(notFinite));
    // TipoGuia must be an integer on the command line even though it travels as decimal text; the
    // empty fourth argument is accepted as a string.
    QTest::newRow("integer written as text")
        << QStringList{"TdtmFinanceiro._RecuperaBoletoQUARO", "1", "2", "3", "", "QUARO", "x"}
        << true << 2 << "argumento 6 (TipoGuia, integer): \"x\" não é um inteiro";
    QTest::newRow("no method") << QStringList{} << true << 2 << "falta o método";
    QTest::newRow("unknown option")
        << QStringList{"--bogus", "TdtmPrincipal._GetHorario"} << true << 2 << "bogus";
    // The arguments are valid for the client, but the real server does not offer this method and
    // answers with an error, hence exit code 1.
    QTest::newRow("server error")
        << QStringList{"TdtmFinanceiro._CalculaHonorarios", "1", "1", "2", "3", "4"} << true << 1
        << "TdtmFinanceiro._CalculaHonorarios não está disponível";
    QTest::newRow("refused write")
        << QStringList{"TdtmPrincipal._ExecDireto", "DELETE FROM EMPRESA"} << true << 1
        << "TdtmPrincipal._ExecDireto não é permitido";
    QTest::newRow("wrong access code")
        << QStringList{"--access-code", "X", "TdtmPrincipal._GetHorario"} << true << 1
        << "Código de acesso inválido";
    QTest::newRow("no server") << QStringList{"TdtmPrincipal._GetHorario"} << false << 1
                               << "Não foi possível conectar";
}

void TestTavoCall::errors()
{
    QFETCH(QStringList, args);
    QFETCH(bool, realServer);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    quint16 port = m_server.port();
    if (!realServer) {
        // A server is started and then let go out of scope only to get a local port number where,
        // after it stops, nothing listens.
        tavo::test::TavoServerProcess gone;
        QVERIFY(gone.start());
        port = gone.port();
    } // stopped: nothing listens there now
    const Run r = run(args, port);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Every diagnostic goes to stderr; a failed run leaves stdout empty.
    QCOMPARE(r.out, QString());
    QCOMPARE(r.exitCode, exitCode);
}

void TestTavoCall::listAndHelp()
{
    // Listing the methods needs no server, so no port is passed.
    Run r = run({"--list"});
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    // One line per method, 210 in all; the first and last lines checked below fix the order of the
    // list.
    QCOMPARE(lines.size(), 210);
    QCOMPARE(lines.first(), QStringLiteral("TdtmFrenteCaixa._GetUsuario(Login: string): variant"));
    QVERIFY(lines.contains(QStringLiteral(
        "TdtmPrincipal._AtualizaContribuinte(vDados: variant, CodCNT: string (in/out)): integer")));
    QCOMPARE(lines.last(),
             QStringLiteral("TdtmPrincipal._CarregaOFFLINE(tabela: string): variant"));
    // An integer that travels as its decimal text is an integer to whoever calls.
    QVERIFY(lines.contains(QStringLiteral(
        "TdtmFinanceiro._RecuperaBoletoQUARO(Empresa: string, CNPJ: string, Divida: string, "
        "Usuario: string, Caminho: string, TipoGuia: integer): variant")));

    // The JSON listing must describe the same 210 methods.
    r = run({"--list", "--json"});
    const QJsonArray methods = QJsonDocument::fromJson(r.out.toUtf8()).array();
    QCOMPARE(methods.size(), 210);
    for (const QJsonValue &m : methods) {
        if (m.toObject().value("method").toString() != u"TdtmFinanceiro._RecuperaBoletoQUARO")
            continue;
        // TipoGuia is the sixth parameter (index 5), and its kind must be integer there too.
        const QJsonObject tipoGuia = m.toObject().value("params").toArray().at(5).toObject();
        QCOMPARE(tipoGuia.value("name").toString(), QStringLiteral("TipoGuia"));
        QCOMPARE(tipoGuia.value("kind").toString(), QStringLiteral("integer"));
    }

    // Help also exits with 0 and names the access-code option and the Classe.Método form of the
    // method argument.
    r = run({"--help"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains(QLatin1String("--access-code")));
    QVERIFY(r.out.contains(QStringLiteral("Classe.Método")));
}

quint16 TestTavoCall::echoPort() const
{
    return m_echo.port();
}

QTEST_GUILESS_MAIN(TestTavoCall)
#include "tst_tavo_call.moc"
