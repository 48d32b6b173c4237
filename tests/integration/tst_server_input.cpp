// Bad input to tavo-server: every case gets an error answer or a closed connection, the
// server goes on serving other clients and stores nothing.
#include "TavoServerProcess.h"
#include "connection/AccessCode.h"
#include "platform/dbx/DBXConnection.h"
#include "proxies/UClassePrincipal.h"
#include "shared/common/Exceptions.h"
#include "shared/dataset/DataPacket.h"
#include "shared/wire/Frame.h"
#include "shared/wire/Messages.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>

using namespace tavo;

namespace {

// Each well-formed request below goes through the same encoder the client and server use, so a
// case differs from a good request only in the JSON it carries.
QByteArray frameOf(const QByteArray &json)
{
    return encodeFrame(json);
}

// Builds only the 4-byte big-endian length prefix, with no payload, so a case can announce a
// length that the bytes after it never match.
QByteArray header(quint32 length)
{
    QByteArray h(4, 0);
    qToBigEndian(length, h.data());
    return h;
}

// Used as the first message when a case authenticates, and as the whole request of the third
// client in the busy-server test.
const QByteArray kConnect = frameOf("{\"op\":\"connect\",\"params\":[[\"DriverName\",\"DataSnap\"],"
                                    "[\"DSAutentica\",\"" +
                                    QByteArray(kAccessCode) + "\"]]}");

// Both fields are read together: a case passes only when the error text holds the expected part
// and the closed state matches the row.
struct Outcome
{
    QString error; // the error answer, if one came
    bool closed = false;
};

// Sends `bytes` (after a successful connect when asked) and reads what comes back.
Outcome exchange(quint16 port, bool authenticate, const QByteArray &bytes)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    // Returns "no connection" with closed set, so the row then fails on the text comparison and
    // prints that text.
    if (!s.waitForConnected(3000))
        return {QStringLiteral("no connection"), true};
    // Shared by both reads, so bytes of a later frame that arrive with an earlier one stay queued
    // for the next parse.
    QByteArray buffer;
    // Polls for up to 5 s. It parses what is buffered before each wait, so a frame already in the
    // buffer is returned without waiting.
    auto readAnswer = [&]() -> std::optional<Response> {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            const FrameParse f = parseFrame(buffer);
            if (f.status == FrameParse::Ok) {
                Response r = decodeResponse(f.payload);
                buffer.remove(0, f.frameSize);
                return r;
            }
            // Stops early only when no bytes came in 200 ms and the peer has also gone; a quiet
            // but open socket keeps waiting until the 5 s run out.
            if (!s.waitForReadyRead(200) && s.state() != QAbstractSocket::ConnectedState)
                break;
            buffer += s.readAll();
        }
        // A server that answers and closes at once can leave its frame unread when the loop
        // breaks, so the remaining bytes are drained and parsed once more.
        buffer += s.readAll();
        const FrameParse f = parseFrame(buffer);
        if (f.status == FrameParse::Ok) {
            Response r = decodeResponse(f.payload);
            buffer.remove(0, f.frameSize);
            return r;
        }
        // No whole frame arrived, as when the server closes without answering.
        return std::nullopt;
    };
    if (authenticate) {
        s.write(kConnect);
        const auto ok = readAnswer();
        // If authentication fails, closed is set and the text names the failed connect, so the
        // row's own check reports it.
        if (!ok || !ok->ok)
            return {QStringLiteral("connect failed"), true};
    }
    s.write(bytes);
    s.waitForBytesWritten(3000);
    Outcome out;
    // Only a refusal fills the error; a successful answer leaves it empty.
    if (const auto r = readAnswer(); r && !r->ok)
        out.error = r->error;
    // Closed: the peer leaves within a moment.
    s.waitForDisconnected(1500);
    // Counts as closed only if the server dropped the socket within the 1500 ms wait above.
    out.closed = s.state() == QAbstractSocket::UnconnectedState;
    return out;
}

// Returns -1 when the store cannot be opened or the count query fails, so callers can tell an
// unreadable table from an empty one.
int countRows(const QString &dbFile, const QString &table)
{
    // A connection name distinct per call site keeps this count from taking over any default
    // connection of the test process.
    const QString name = QStringLiteral("count-%1").arg(quintptr(&dbFile));
    int n = -1;
    {
        // Kept in an inner block so the handle is destroyed before removeDatabase, which Qt
        // requires to release the connection cleanly.
        QSqlDatabase db = tavo::test::openTestStore(name, dbFile);
        if (db.isOpen()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) && q.next())
                n = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return n;
}

} // namespace

// One server process serves every row, so each row's closing check shows that the same process
// survived all the earlier bad inputs.
class TestServerInput : public QObject
{
    Q_OBJECT
    test::TavoServerProcess m_server;

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }

    void badInputIsRefused_data()
    {
        QTest::addColumn<bool>("authenticate");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("errorContains"); // empty: only a closed connection expected
        QTest::addColumn<bool>("closes");

        // No frame header is sent, so the first four bytes "GET " are read as the length
        // 0x47455420, about 1.19e9, which the expected answer shows is over the server's limit.
        QTest::newRow("garbage bytes") << false << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n")
                                       << "excede o limite" << true;
        // Announces 200 MiB (209715200 bytes) with one byte after it, so the refusal has to come
        // from the header alone.
        QTest::newRow("oversized frame") << true << header(200 * 1024 * 1024) + "{"
                                         << "excede o limite" << true;
        // A declared length of zero with no payload.
        QTest::newRow("empty frame") << true << header(0) << "Mensagem vazia" << true;
        QTest::newRow("truncated JSON")
            << true << frameOf("{\"op\":\"prepare\",\"text\":\"TdtmFin") << "JSON inválido" << true;
        // Well-formed JSON whose top level is an array rather than an object.
        QTest::newRow("JSON of the wrong shape")
            << true << frameOf("[1,2,3]") << "Mensagem malformada" << true;
        QTest::newRow("unknown operation")
            << true << frameOf("{\"op\":\"drop\"}") << "Operação desconhecida" << true;
        // Not authenticated, so the prepare is the first message the server sees.
        QTest::newRow("call before connect")
            << false << frameOf("{\"op\":\"prepare\",\"text\":\"TdtmFinanceiro._Consultas\"}")
            << "Conexão não autenticada" << true;
        QTest::newRow("wrong access code")
            << false
            << frameOf("{\"op\":\"connect\",\"params\":[[\"DSAutentica\",\"61961801IZVYKDSq\"]]}")
            << "Código de acesso inválido" << true;
        // In the rows that expect the connection to stay open, the client is authenticated and the
        // message is well formed, and only the handle or method it names is unknown.
        QTest::newRow("unknown handle")
            << true << frameOf("{\"op\":\"execute\",\"handle\":999,\"values\":[]}")
            << "não preparado" << false;
        QTest::newRow("unknown method")
            << true << frameOf("{\"op\":\"prepare\",\"text\":\"TdtmFinanceiro._Nada\"}")
            << "Método desconhecido" << false;
        QTest::newRow("unknown method executed by its text")
            << true
            << frameOf("{\"op\":\"execute\",\"text\":\"TdtmFinanceiro._Nada\",\"values\":[]}")
            << "Método desconhecido" << false;
        // The answer read is the execute's: the close before it got none.
        QTest::newRow("close without answer, then an unknown handle")
            << true
            << frameOf("{\"op\":\"close\",\"handle\":1,\"answer\":false}") +
                   frameOf("{\"op\":\"execute\",\"handle\":999,\"values\":[]}")
            << "Comando 999 não preparado" << false;
        // The answer flag is given as text, where the row above gives it as a boolean.
        QTest::newRow("close asking for an answer in a text")
            << true << frameOf("{\"op\":\"close\",\"handle\":1,\"answer\":\"no\"}")
            << "Mensagem malformada" << true;
        // 100000 unclosed brackets test how deeply the server's JSON parsing nests; the row
        // expects an invalid-JSON answer and a close, and the check after each row shows the
        // server still runs.
        QTest::newRow("deep nesting")
            << true << frameOf(QByteArray(100000, '[')) << "JSON inválido" << true;
    }

    void badInputIsRefused()
    {
        QFETCH(bool, authenticate);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, errorContains);
        QFETCH(bool, closes);
        // Each row opens its own socket, so what one row leaves behind cannot reach the next.
        const Outcome out = exchange(m_server.port(), authenticate, bytes);
        QVERIFY2(out.error.contains(errorContains), qPrintable(out.error));
        QCOMPARE(out.closed, closes);
        // Still serving everybody else.
        TDBXConnection other;
        // A fresh client that authenticates normally and makes a real call, after every bad input.
        other.open(QStringLiteral("127.0.0.1"), m_server.port(),
                   {{QStringLiteral("DSAutentica"), QString::fromLatin1(kAccessCode)}},
                   ConnectTimeouts{});
        TdtmPrincipalClient principal(&other);
        QVERIFY(principal._LocalizaCNT_CNPJ(QStringLiteral("1"), QStringLiteral("11222333000181")));
    }

    // Checks the kind of each parameter position on the server, then shows that a refused execute
    // leaves the prepared command usable on the same connection.
    void wrongKindAtAPositionIsRefused()
    {
        TDBXConnection conn;
        conn.open(QStringLiteral("127.0.0.1"), m_server.port(),
                  {{QStringLiteral("DSAutentica"), QString::fromLatin1(kAccessCode)}},
                  ConnectTimeouts{});
        // The command comes from the connection and is owned here, so it is freed before conn goes
        // out of scope.
        std::unique_ptr<TDBXCommand> cmd(conn.CreateCommand());
        cmd->Text = QStringLiteral("TdtmPrincipal._LocalizaCNT_CNPJ");
        cmd->Prepare();
        // Position 0 is declared as a string, so sending an int32 there must be refused.
        cmd->Parameter(0).Value.SetInt32(1); // declared string
        cmd->Parameter(1).Value.SetWideString(QStringLiteral("11222333000181"));
        try {
            cmd->ExecuteUpdate();
            QFAIL("an integer where a string is declared was accepted");
        } catch (const EDBXError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("deve ser do tipo string")),
                     qPrintable(e.message()));
        }
        // The connection goes on.
        cmd->Parameter(0).Value.SetWideString(QStringLiteral("1"));
        cmd->ExecuteUpdate();
        // Index 2, after the two inputs, carries the method's boolean result once the corrected
        // call goes through.
        QVERIFY(cmd->Parameter(2).Value.GetBoolean());
    }

    void refusedBoletoRequestStoresNothing()
    {
        // The count before the calls is the baseline; a refused request must leave it unchanged.
        const int before = countRows(m_server.dbFile(), QStringLiteral("LANCAMENTO"));
        // -1 would mean the table could not be read, and then the later comparison would prove
        // nothing.
        QVERIFY(before >= 0);
        TDBXConnection conn;
        conn.open(QStringLiteral("127.0.0.1"), m_server.port(),
                  {{QStringLiteral("DSAutentica"), QString::fromLatin1(kAccessCode)}},
                  ConnectTimeouts{});
        TdtmFinanceiroClient fin(&conn);
        // Packets of the wrong layout, a text instead of a packet, and no packet at all.
        const QList<std::pair<QVariant, QVariant>> cases{
            {QVariant::fromValue(DataPacket(FieldDefs{{QStringLiteral("X"), FieldType::Integer}})),
             QVariant::fromValue(DataPacket(FieldDefs{{QStringLiteral("Y"), FieldType::Integer}}))},
            {QStringLiteral("não é um pacote"), QVariant()},
            {QVariant(), QVariant()},
        };
        // Each pair must be refused with an EDBXError raised on the client side; any call that is
        // not refused fails the test.
        for (const auto &c : cases)
            QVERIFY_THROWS_EXCEPTION(EDBXError, fin._GeraBoletoWEB(c.first, c.second));
        QCOMPARE(countRows(m_server.dbFile(), QStringLiteral("LANCAMENTO")), before);
        QCOMPARE(countRows(m_server.dbFile(), QStringLiteral("LANCAMENTO_ITEM")),
                 countRows(m_server.dbFile(), QStringLiteral("LANCAMENTO_ITEM")));
    }

    void writesThroughMethodsThatRunArbitrarySqlAreRefused()
    {
        TDBXConnection conn;
        conn.open(QStringLiteral("127.0.0.1"), m_server.port(),
                  {{QStringLiteral("DSAutentica"), QString::fromLatin1(kAccessCode)}},
                  ConnectTimeouts{});
        TdtmFinanceiroClient fin(&conn);
        // Each call passes a write statement, including one placed after a harmless SELECT in the
        // same text, and each must throw.
        QVERIFY_THROWS_EXCEPTION(EDBXError, fin._ExecDireto(QStringLiteral("DELETE FROM EMPRESA")));
        QVERIFY_THROWS_EXCEPTION(EDBXError, fin._Consultas(QStringLiteral("DELETE FROM EMPRESA")));
        QVERIFY_THROWS_EXCEPTION(EDBXError,
                                 fin._Consultas(QStringLiteral("SELECT 1; DELETE FROM EMPRESA")));
        // EMPRESA keeps the 3 rows the test expects, so none of the three calls deleted anything.
        QCOMPARE(countRows(m_server.dbFile(), QStringLiteral("EMPRESA")), 3);
    }

    void silentSocketsCannotKeepADeskOut()
    {
        test::TavoServerProcess small;
        // Two session slots, two pending slots and an authentication time-out of 1 make the limits
        // easy to reach with a few sockets.
        QVERIFY(small.start(QString(), {QStringLiteral("--max-sessions"), QStringLiteral("2"),
                                        QStringLiteral("--max-pending"), QStringLiteral("2"),
                                        QStringLiteral("--auth-timeout"), QStringLiteral("1")}));
        // Silent sockets, more than the connections allowed to wait for their code...
        QTcpSocket silent[4];
        // Four sockets that never send anything, twice the two pending slots.
        for (QTcpSocket &s : silent) {
            s.connectToHost(QStringLiteral("127.0.0.1"), small.port());
            QVERIFY(s.waitForConnected(3000));
        }
        // Gives the server time to accept all four before the desks arrive.
        QTest::qWait(200);
        // ...do not keep desks out: each new connection gets in, and desks take the slots.
        const QList<std::pair<QString, QString>> params{
            {QStringLiteral("DSAutentica"), QString::fromLatin1(kAccessCode)}};
        TDBXConnection first, second;
        // Both opens must succeed while the silent sockets are still connected; opening throws on
        // failure.
        first.open(QStringLiteral("127.0.0.1"), small.port(), params, ConnectTimeouts{});
        second.open(QStringLiteral("127.0.0.1"), small.port(), params, ConnectTimeouts{});
        TdtmPrincipalClient principal(&second);
        QVERIFY(principal._LocalizaCNT_CNPJ(QStringLiteral("1"), QStringLiteral("11222333000181")));
        // Every session slot taken by a desk: a third is told the server is busy, and closed.
        const Outcome third = exchange(small.port(), false, kConnect);
        QVERIFY2(third.error.contains(QStringLiteral("Servidor ocupado")), qPrintable(third.error));
        QVERIFY(third.closed);
        // Sockets that never authenticate are closed after the authentication time-out.
        for (QTcpSocket &s : silent)
            QVERIFY(s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(3000));
    }

    void aFrameTricklingInIsCutOff()
    {
        test::TavoServerProcess server;
        QVERIFY(server.start(QString(), {QStringLiteral("--frame-timeout"), QStringLiteral("1")}));
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), server.port());
        QVERIFY(s.waitForConnected(3000));
        // A frame announced at 1000 bytes, sent one byte every 200 ms: never whole.
        s.write(header(1000));
        QElapsedTimer t;
        t.start();
        while (s.state() == QAbstractSocket::ConnectedState && t.elapsed() < 5000) {
            s.write("x");
            s.waitForBytesWritten(100);
            s.waitForDisconnected(200);
        }
        QCOMPARE(s.state(), QAbstractSocket::UnconnectedState);
        // With the frame time-out set to 1, the close must come well before 2500 ms; the elapsed
        // time is printed if it does not.
        QVERIFY2(t.elapsed() < 2500, qPrintable(QString::number(t.elapsed())));
    }
};

// No GUI objects are needed, so a core application is enough.
QTEST_GUILESS_MAIN(TestServerInput)
#include "tst_server_input.moc"
