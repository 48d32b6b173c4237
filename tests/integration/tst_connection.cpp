// The connection layer and the proxies against a real tavo-server over loopback.
#include "TavoServerProcess.h"
#include "connection/AccessCode.h"
#include "platform/dbx/SQLConnection.h"
#include "proxies/UClassePrincipal.h"
#include "shared/common/Exceptions.h"
#include "shared/dataset/ClientDataSet.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <functional>

using namespace tavo;

namespace {

// The CNPJ that the tests expect the demo data to hold for company "1". _LocalizaCNT_CNPJ answers
// true for it, and _RecuperaCNT_CNPJ answers exactly one row.
const QString kEveryday = QStringLiteral("11222333000181");

// Builds the open parameters. DSAutentica carries the access code, so the wrong-code and fake-peer
// tests pass other codes through here.
QList<std::pair<QString, QString>> params(const QString &code)
{
    return {{QStringLiteral("DriverName"), QStringLiteral("DataSnap")},
            {QStringLiteral("DSAutentica"), code}};
}

// A peer that accepts one connection, reads what comes and then drops it, as a server
// that dies in the middle of a call.
class DyingPeer : public QThread
{
public:
    // Set by run() before m_ready is released. Read it only after waitReady() returns.
    quint16 port = 0;
    // Each readAll counts as one request. On the read whose count equals this value, the peer
    // stops without answering and aborts. With 2, it answers the first read (the connect) and
    // drops on the second.
    int dropAfterRequests = 1;

    void run() override
    {
        QTcpServer server;
        // Port 0 lets the system pick a free loopback port, which serverPort() then reports.
        server.listen(QHostAddress::LocalHost, 0);
        port = server.serverPort();
        // Released only after port is set, so the thread blocked in waitReady() never sees port 0.
        m_ready.release();
        // If no client arrives within 10 s, the thread ends without ever touching a socket.
        if (!server.waitForNewConnection(10000))
            return;
        QTcpSocket *socket = server.nextPendingConnection();
        int seen = 0;
        // The loop also ends when the client stays silent for 5 s. It then falls through to the
        // abort.
        while (socket->waitForReadyRead(5000)) {
            socket->readAll();
            if (++seen == dropAfterRequests)
                break;
            // Answer "ok" to the connect so the client gets to its call.
            const QByteArray ok = "{\"ok\":true}";
            // The four-byte length header puts the size only in its last byte, so this holds for
            // payloads under 256 bytes. {"ok":true} is 11 bytes, giving 00 00 00 0B.
            QByteArray frame(4, 0);
            frame[3] = char(ok.size());
            socket->write(frame + ok);
            socket->waitForBytesWritten(1000);
        }
        // abort() resets the connection instead of closing it gracefully, so the client sees it
        // vanish mid-call.
        socket->abort();
    }
    void waitReady() { m_ready.acquire(); }

private:
    // Starts at zero, so acquire() blocks until run() releases it once.
    QSemaphore m_ready;
};

} // namespace

class TestConnection : public QObject
{
    Q_OBJECT

    test::TavoServerProcess m_server;

    // Opens with default timeouts and throws EDBXError when the server refuses;
    // wrongAccessCodeIsRefused depends on that. The caller owns the returned connection.
    std::unique_ptr<TDBXConnection> connect(const QString &code = QString::fromLatin1(kAccessCode))
    {
        auto c = std::make_unique<TDBXConnection>();
        c->open(QStringLiteral("127.0.0.1"), m_server.port(), params(code), ConnectTimeouts{});
        return c;
    }

    // The same calls in either call style: a method the server refuses, then twice one it
    // answers, on one proxy; the proxy freed; one that made no call; a new proxy's calls.
    // What each step gives, and the round trips and messages after it.
    struct Steps
    {
        // One entry per step, at the same index in all three lists.
        QStringList outcomes;
        QList<quint64> roundTrips, messages;
    };
    Steps callSteps(CallStyle style)
    {
        auto conn = connect();
        // Set before any proxy exists, so every call below goes the chosen way.
        conn->setCallStyle(style);
        Steps s;
        // Records either the lambda's result or the server's error text. Either way, it then
        // records the cumulative counters.
        const auto step = [&](const std::function<QString()> &what) {
            try {
                s.outcomes << what();
            } catch (const EDBXError &e) {
                s.outcomes << e.message();
            }
            // The minus one drops the connect's own exchange. For example, the combined row
            // expects 1 after the refused call.
            s.roundTrips << conn->roundTrips() - 1; // after the connect
            s.messages << conn->messagesSent() - 1;
        };
        const auto timestamp = [](TdtmFinanceiroClient &fin) {
            const DataPacket p =
                fin._Consultas(
                       QStringLiteral("SELECT CURRENT_TIMESTAMP AS DATABANCO FROM RDB$DATABASE"))
                    .value<DataPacket>();
            // The outcome is the first field's name, expected to be DATABANCO.
            return p.fields().first().name;
        };
        {
            // Scoped, so fin is destroyed at the closing brace. The "freed" step then shows what
            // releasing its command costs.
            TdtmFinanceiroClient fin(conn.get());
            step([&] {
                // The server refuses a write through _Consultas. The throw skips the return, and
                // step records the server's message instead.
                fin._Consultas(QStringLiteral("DELETE FROM EMPRESA"));
                return QStringLiteral("accepted");
            });
            // Two identical calls. The expected counters rise by one for each, so the second
            // reuses what the first prepared.
            step([&] { return timestamp(fin); });
            step([&] { return timestamp(fin); });
        }
        // Makes no call and only samples the counters after fin's destruction.
        step([] { return QStringLiteral("freed"); });
        {
            // A proxy built and destroyed without a call. The "idle" step expects no traffic from
            // it.
            TdtmPrincipalClient idle(conn.get());
        }
        step([] { return QStringLiteral("idle"); });
        // A stray answer to the release would be read as this call's answer.
        TdtmPrincipalClient principal(conn.get());
        step([&] {
            // A bool becomes "1" or "0", which is how the outcomes list writes found and not
            // found.
            return QString::number(principal._LocalizaCNT_CNPJ(QStringLiteral("1"), kEveryday));
        });
        step([&] {
            return QString::number(
                principal._LocalizaCNT_CNPJ(QStringLiteral("1"), QStringLiteral("00000000000000")));
        });
        return s;
    }

private slots:
    // One server shared by every slot that uses m_server. Tests that restart or kill a server
    // start their own.
    void initTestCase() { QVERIFY(m_server.start()); }

    // Each row gives a method's text and its parameters in server order, with the return parameter
    // last.
    void sevenMethodsHaveTheirPositionsAndKinds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected"); // name:kind:dir per position
        QTest::newRow("_LocalizaCNT_CNPJ")
            << "TdtmPrincipal._LocalizaCNT_CNPJ"
            << QStringList{"Empresa:string:in", "CNPJ:string:in", "ReturnParameter:boolean:return"};
        QTest::newRow("_RecuperaCNT_CNPJ")
            << "TdtmPrincipal._RecuperaCNT_CNPJ"
            << QStringList{"Empresa:string:in", "CNPJ:string:in", "ReturnParameter:variant:return"};
        QTest::newRow("_RecuperaPRCDivida")
            << "TdtmFinanceiro._RecuperaPRCDivida"
            << QStringList{"Empresa:string:in", "Cadastro:string:in", "Modulo:string:in",
                           "ReturnParameter:variant:return"};
        QTest::newRow("_Consultas")
            << "TdtmFinanceiro._Consultas"
            << QStringList{"vSQL:string:in", "ReturnParameter:variant:return"};
        QTest::newRow("_GeraBoletoWEB")
            << "TdtmFinanceiro._GeraBoletoWEB"
            << QStringList{"DadosCadastro:variant:in", "DadosLancamentos:variant:in",
                           "ReturnParameter:integer:return"};
        QTest::newRow("_CarregaEmpresa")
            << "TdtmFinanceiro._CarregaEmpresa"
            << QStringList{"Empresa:string:in", "ReturnParameter:variant:return"};
        QTest::newRow("_RecuperaBoletoQUARO") << "TdtmFinanceiro._RecuperaBoletoQUARO"
                                              << QStringList{"Empresa:string:in",
                                                             "CNPJ:string:in",
                                                             "Divida:string:in",
                                                             "Usuario:string:in",
                                                             "Caminho:string:in",
                                                             "TipoGuia:string:in",
                                                             "ReturnParameter:variant:return"};
    }

    void sevenMethodsHaveTheirPositionsAndKinds()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        auto conn = connect();
        // CreateCommand's result is owned here and freed at scope end.
        std::unique_ptr<TDBXCommand> cmd(conn->CreateCommand());
        cmd->Text = text;
        // Prepare fills in the parameters read in the loop below.
        cmd->Prepare();
        QStringList got;
        for (int i = 0; i < cmd->ParameterCount(); ++i) {
            const TDBXParameter &p = cmd->Parameter(i);
            // Builds the same name:kind:dir form as the expected column, so the lists compare
            // element by element.
            got << p.Name + ':' + valueKindName(p.DataType) + ':' +
                       paramDirectionName(p.ParameterDirection);
        }
        QCOMPARE(got, expected);
    }

    void lookupAndDebtsThroughTheProxies()
    {
        auto conn = connect();
        TdtmPrincipalClient principal(conn.get());
        QVERIFY(principal._LocalizaCNT_CNPJ(QStringLiteral("1"), kEveryday));
        QVERIFY(
            !principal._LocalizaCNT_CNPJ(QStringLiteral("1"), QStringLiteral("00000000000000")));
        const DataPacket regs =
            principal._RecuperaCNT_CNPJ(QStringLiteral("1"), kEveryday).value<DataPacket>();
        QCOMPARE(regs.rowCount(), 1);
        QVERIFY(regs.indexOf(u"COD_CNT") >= 0 && regs.indexOf(u"NOME_CNT") >= 0);
        // COD_CNT from the only row is the cadastro argument passed to _RecuperaPRCDivida below.
        const QString cadastro = regs.value(0, regs.indexOf(u"COD_CNT")).toString();

        TdtmFinanceiroClient fin(conn.get());
        const DataPacket debts =
            fin._RecuperaPRCDivida(QStringLiteral("1"), cadastro, QStringLiteral("5"))
                .value<DataPacket>();
        // The debt packet must keep its 26 columns in order; the first and last names are checked
        // next.
        QCOMPARE(debts.fieldCount(), 26);
        QVERIFY(debts.rowCount() > 0);
        QCOMPARE(debts.fields().first().name, QStringLiteral("MARCA"));
        QCOMPARE(debts.fields().last().name, QStringLiteral("SIMPLESNACIONAL"));

        ClientDataSet ts;
        ts.setData(fin._Consultas(
                          QStringLiteral("SELECT CURRENT_TIMESTAMP AS DATABANCO FROM RDB$DATABASE"))
                       .value<DataPacket>());
        const QDateTime serverNow = ts.fieldByName(u"DATABANCO").asDateTime();
        // Allows two minutes of clock difference. On failure, the message shows the server's time.
        QVERIFY2(qAbs(serverNow.secsTo(QDateTime::currentDateTime())) < 120,
                 qPrintable(serverNow.toString()));

        const DataPacket company = fin._CarregaEmpresa(QStringLiteral("1")).value<DataPacket>();
        QCOMPARE(company.rowCount(), 1);
        // PADRAOGUIA_EMP of company 1 must be "F".
        QCOMPARE(company.value(0, company.indexOf(u"PADRAOGUIA_EMP")).toString(),
                 QStringLiteral("F"));

        // An unknown debt number: the packet comes without rows.
        const DataPacket none =
            fin._RecuperaBoletoQUARO(QStringLiteral("1"), QString(), QStringLiteral("999999"),
                                     QString(), QStringLiteral("QUARO"), 1)
                .value<DataPacket>();
        // No rows, but the packet still declares its columns, RELATORIO among them.
        QCOMPARE(none.rowCount(), 0);
        QVERIFY(none.indexOf(u"RELATORIO") >= 0);
    }

    void serverErrorReachesTheCallerUnchanged()
    {
        auto conn = connect();
        TdtmFinanceiroClient fin(conn.get());
        try {
            fin._Consultas(QStringLiteral("DELETE FROM EMPRESA"));
            // QFAIL returns from the function rather than throwing, so reaching it ends the test
            // as failed.
            QFAIL("a write through _Consultas must be refused");
        } catch (const EDBXError &e) {
            QVERIFY2(!e.message().isEmpty(), "the server's message");
            // The same text the server answered, with nothing added by the client.
            QVERIFY(!e.message().startsWith(QStringLiteral("EDBXError")));
        }
        // The proxy and the connection stay usable after a failed call.
        QVERIFY(fin._CarregaEmpresa(QStringLiteral("1")).value<DataPacket>().rowCount() == 1);
    }

    void wrongAccessCodeIsRefused()
    {
        try {
            // connect throws inside open, before anything is returned.
            connect(QStringLiteral("00000000AAAAAAAA"));
            QFAIL("connected with a wrong access code");
        } catch (const EDBXError &e) {
            // Compared exactly: the client passes the server's text through unchanged.
            QCOMPARE(e.message(), QStringLiteral("Código de acesso inválido"));
        }
    }

    void everyCallIsOneRoundTrip_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QList<quint64>>("roundTrips");
        QTest::addColumn<QList<quint64>>("messages");
        // Combined: the first call prepares in its one exchange, the release waits for nothing.
        QTest::newRow("combined") << int(CallStyle::Combined) << QList<quint64>{1, 2, 3, 3, 3, 4, 5}
                                  << QList<quint64>{1, 2, 3, 4, 4, 5, 6};
        // Stepwise counts 2 for the first call on a proxy, prepare then execute, and 1 for each
        // call after. The release costs a round trip (4 to 5). The idle proxy costs nothing. The
        // new proxy's first call costs 2 (5 to 7).
        QTest::newRow("stepwise") << int(CallStyle::Stepwise) << QList<quint64>{2, 3, 4, 5, 5, 7, 8}
                                  << QList<quint64>{2, 3, 4, 5, 5, 7, 8};
    }

    void everyCallIsOneRoundTrip()
    {
        QFETCH(int, style);
        QFETCH(QList<quint64>, roundTrips);
        QFETCH(QList<quint64>, messages);
        // The data column holds the style as int, so it is cast back here.
        const Steps got = callSteps(CallStyle(style));
        QCOMPARE(got.roundTrips, roundTrips);
        QCOMPARE(got.messages, messages);
        // The outcomes are those of separate steps: the server's refusal unchanged, the
        // command still prepared after it, a release that leaves nothing to read.
        const Steps stepwise = callSteps(CallStyle::Stepwise);
        // Also runs for the stepwise row, where it compares two separate stepwise runs.
        QCOMPARE(got.outcomes, stepwise.outcomes);
        QCOMPARE(got.outcomes.mid(1),
                 (QStringList{"DATABANCO", "DATABANCO", "freed", "idle", "1", "0"}));
        // The first outcome is the server's refusal text. Printing it on failure shows what came
        // back.
        QVERIFY2(got.outcomes.at(0) != u"accepted", qPrintable(got.outcomes.at(0)));
    }

    void nullConnectionIsRefused()
    {
        try {
            // The constructor throws EInvalidOperation on a null connection, so QFAIL is not
            // reached.
            TdtmFinanceiroClient fin(nullptr);
            QFAIL("constructed on a null connection");
        } catch (const EInvalidOperation &e) {
            QCOMPARE(e.message(),
                     QStringLiteral(
                         "Connection cannot be nil.  Make sure the connection has been opened."));
        }
    }

    // A release queued for the next request never reaches the session of a later
    // connection, where the same handle number names another command.
    void releaseQueuedOnALostConnectionIsDropped()
    {
        // Its own server, so restarting it leaves m_server untouched for the other slots.
        test::TavoServerProcess server;
        QVERIFY(server.start());
        TDBXConnection conn;
        const auto open = [&] {
            conn.open(QStringLiteral("127.0.0.1"), server.port(),
                      params(QString::fromLatin1(kAccessCode)), ConnectTimeouts{});
        };
        open();
        {
            // Destroying first at the brace queues the release of its command on conn.
            TdtmPrincipalClient first(&conn);
            QVERIFY(first._LocalizaCNT_CNPJ(QStringLiteral("1"), kEveryday));
        }
        QVERIFY(server.restart());
        // Waits until conn has noticed that the restarted server closed the old socket.
        QTRY_VERIFY(conn.peerHasClosed());
        // The same connection object is reopened, so anything queued on it before could reach the
        // new session.
        open();
        TdtmPrincipalClient again(&conn);
        QVERIFY(again._LocalizaCNT_CNPJ(QStringLiteral("1"), kEveryday));
        // A second call on the same proxy. If the stale release had reached the new session and
        // freed this handle, this call would fail.
        QVERIFY(again._LocalizaCNT_CNPJ(QStringLiteral("1"), kEveryday));
    }

    void killedServerGivesAnError()
    {
        test::TavoServerProcess doomed;
        QVERIFY(doomed.start());
        auto conn = std::make_unique<TDBXConnection>();
        conn->open(QStringLiteral("127.0.0.1"), doomed.port(),
                   params(QString::fromLatin1(kAccessCode)), ConnectTimeouts{2000, 3000});
        TdtmPrincipalClient principal(conn.get());
        QVERIFY(principal._LocalizaCNT_CNPJ(QStringLiteral("1"), kEveryday));
        // The process is killed without a goodbye, so the next call meets a dead socket.
        doomed.kill();
        QElapsedTimer t;
        t.start();
        QVERIFY_THROWS_EXCEPTION(EDBXError,
                                 principal._LocalizaCNT_CNPJ(QStringLiteral("1"), kEveryday));
        QVERIFY(t.elapsed() < 3500);
        // After the error, the connection reports itself closed.
        QVERIFY(!conn->isOpen());
    }

    void serverDyingMidCallGivesAnError()
    {
        DyingPeer peer;
        peer.dropAfterRequests = 2; // answers connect, then drops during the first call
        peer.start();
        peer.waitReady();
        TDBXConnection conn;
        // The access code is never checked by DyingPeer, so any text will do.
        conn.open(QStringLiteral("127.0.0.1"), peer.port, params(QStringLiteral("x")),
                  ConnectTimeouts{2000, 3000});
        TdtmPrincipalClient principal(&conn);
        QElapsedTimer t;
        t.start();
        QVERIFY_THROWS_EXCEPTION(EDBXError,
                                 principal._LocalizaCNT_CNPJ(QStringLiteral("1"), kEveryday));
        QVERIFY(t.elapsed() < 3500);
        // Joins the thread before peer goes out of scope, since destroying a running QThread is
        // fatal.
        peer.wait();
    }

    void silentServerGivesAnErrorWithinTheTimeout()
    {
        // Listening but never answering: the kernel completes the handshake, nobody replies.
        QTcpServer silent;
        // Never calls nextPendingConnection, so no bytes ever come back.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        TDBXConnection conn;
        QElapsedTimer t;
        t.start();
        try {
            conn.open(QStringLiteral("127.0.0.1"), silent.serverPort(), params(QStringLiteral("x")),
                      ConnectTimeouts{700, 700});
            QFAIL("connected to a server that never answers");
        } catch (const EDBXError &e) {
            // The timeout error names the server that did not answer.
            QVERIFY(e.message().contains(QStringLiteral("não respondeu")));
        }
        // The lower bound shows that the client waited roughly the 700 ms timeout rather than
        // failing at once. The upper bound shows it did not hang.
        QVERIFY(t.elapsed() >= 600 && t.elapsed() < 3000);
    }
};

// Runs the tests under a QCoreApplication, which is enough for sockets and threads.
QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
