// Input crafted to exhaust a peer: one class of attack per row, against a real tavo-server
// over raw sockets, and the same classes from a fake server against the client's
// connection layer. Afterwards the server still answers a desk, its memory stayed within
// its budget and nothing was stored; the client gets an error in time and goes on.
#include "TavoServerProcess.h"
#include "connection/AccessCode.h"
#include "platform/dbx/DBXConnection.h"
#include "proxies/UClassePrincipal.h"
#include "shared/common/Exceptions.h"
#include "shared/wire/Frame.h"
#include "shared/wire/Messages.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <functional>
#include <optional>

using namespace tavo;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasuresMemory = false; // a sanitized server's memory says nothing
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMeasuresMemory = false;
#else
constexpr bool kMeasuresMemory = true;
#endif
#else
constexpr bool kMeasuresMemory = true;
#endif

constexpr qint64 kMiB = 1024 * 1024;
constexpr int kFrameMemoryMiB = 384; // the hostile server's budget: one frame at the cap at a time
// Beyond the frame budget: the process itself (Qt, SQLite, the demo data) and a refused free
// query's partial result.
constexpr qint64 kMemoryBound = (kFrameMemoryMiB + 256) * kMiB;

QByteArray header(quint32 length)
{
    QByteArray h(4, 0);
    qToBigEndian(length, h.data());
    return h;
}

QByteArray connectFrame(const QByteArray &code = QByteArray(kAccessCode))
{
    return encodeFrame("{\"op\":\"connect\",\"params\":[[\"DSAutentica\",\"" + code + "\"]]}");
}

QByteArray prepareFrame(const char *method)
{
    return encodeFrame(QByteArray("{\"op\":\"prepare\",\"text\":\"TdtmFinanceiro.") + method +
                       "\"}");
}

// An execute of handle 1 (the first prepared) with one input value and a null result.
QByteArray executeFrame(const QByteArray &kind, const QByteArray &valueJson, const char *result)
{
    return encodeFrame("{\"op\":\"execute\",\"handle\":1,\"values\":[{\"k\":\"" + kind +
                       "\",\"v\":" + valueJson + "},{\"k\":\"" + result + "\",\"v\":null}]}");
}

QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

QByteArray stringJson(const QByteArray &text)
{
    QByteArray out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// A packet that declares `fields` fields and then sends `rows` empty rows.
QByteArray emptyRowsPacket(int fields, int rows)
{
    QByteArray p = "{\"fields\":[";
    for (int f = 0; f < fields; ++f)
        p += (f ? ",{\"name\":\"F" : "{\"name\":\"F") + QByteArray::number(f) +
             "\",\"type\":\"integer\"}";
    p += "],\"rows\":[";
    p.reserve(p.size() + 3 * qsizetype(rows));
    for (int r = 0; r < rows; ++r)
        p += r ? ",[]" : "[]";
    return p + "]}";
}

// A JSON array of `n` objects, each with a key of its own.
QByteArray distinctKeys(int n)
{
    QByteArray a = "[";
    for (int i = 0; i < n; ++i)
        a += (i ? ",{\"k" : "{\"k") + QByteArray::number(i) + "\":" + QByteArray::number(i) + "}";
    return a + "]";
}

// A JSON array value of `bytes` bytes of zeros: the cheapest values per byte there are.
QByteArray zerosArray(qsizetype bytes)
{
    QByteArray a;
    a.reserve(bytes);
    a += "[0";
    while (a.size() + 3 < bytes)
        a += ",0";
    return a + "]";
}

struct Outcome
{
    QString error; // the last error answer, if one came
    bool closed = false;
    qint64 ms = 0; // from the last frame sent to its answer or the close
};

// Sends the frames one after the other on one connection, each after the answer to the one
// before, and reports the last answer. An error answer before the last frame stops there.
Outcome exchange(quint16 port, const QList<QByteArray> &frames, int answerTimeoutMs = 20000)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(3000))
        return {QStringLiteral("no connection"), true, 0};
    QByteArray buffer;
    Outcome out;
    for (const QByteArray &frame : frames) {
        QElapsedTimer t;
        t.start();
        for (qsizetype sent = 0;
             sent < frame.size() && s.state() == QAbstractSocket::ConnectedState;) {
            const qint64 n =
                s.write(frame.constData() + sent, qMin<qsizetype>(frame.size() - sent, 1 << 20));
            if (n <= 0)
                break;
            sent += n;
            s.waitForBytesWritten(5000);
        }
        t.restart();
        std::optional<Response> answer;
        while (t.elapsed() < answerTimeoutMs) {
            const FrameParse f = parseFrame(buffer);
            if (f.status == FrameParse::Ok) {
                answer = decodeResponse(f.payload);
                buffer.remove(0, f.frameSize);
                break;
            }
            if (!s.waitForReadyRead(100) && s.state() != QAbstractSocket::ConnectedState &&
                s.bytesAvailable() == 0)
                break;
            buffer += s.readAll();
        }
        out.ms = t.elapsed();
        if (!answer) {
            out.closed = true;
            return out;
        }
        if (!answer->ok) {
            out.error = answer->error;
            if (&frame != &frames.last()) // an earlier step failed: report it as it is
                return out;
        }
    }
    if (!out.error.isEmpty()) // errors that end the connection close it at once
        s.waitForDisconnected(500);
    out.closed = s.state() != QAbstractSocket::ConnectedState;
    return out;
}

int countRows(const QString &dbFile, const QString &table)
{
    const QString name = QStringLiteral("hostile-count");
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) && q.next())
                n = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return n;
}

const QList<std::pair<QString, QString>> kDeskParams{
    {QStringLiteral("DSAutentica"), QString::fromLatin1(kAccessCode)}};

bool deskIsServed(quint16 port)
{
    try {
        TDBXConnection desk;
        desk.open(QStringLiteral("127.0.0.1"), port, kDeskParams, ConnectTimeouts{});
        TdtmPrincipalClient principal(&desk);
        return principal._LocalizaCNT_CNPJ(QStringLiteral("1"), QStringLiteral("11222333000181"));
    } catch (const std::exception &e) {
        qWarning("desk not served: %s", e.what());
        return false;
    }
}

// A fake server: answers connect and prepare as a server would, then answers the first
// execute with `answer` (a whole frame, or any bytes).
class FakeServer : public QThread
{
public:
    explicit FakeServer(QByteArray answer) : m_answer(std::move(answer)) {}
    quint16 port = 0;

    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port = server.serverPort();
        m_ready.release();
        if (!server.waitForNewConnection(10000))
            return;
        QTcpSocket *socket = server.nextPendingConnection();
        QByteArray buffer;
        while (socket->state() == QAbstractSocket::ConnectedState) {
            const FrameParse f = parseFrame(buffer);
            if (f.status != FrameParse::Ok) {
                if (!socket->waitForReadyRead(10000))
                    break;
                buffer += socket->readAll();
                continue;
            }
            const Request request = decodeRequest(f.payload);
            buffer.remove(0, f.frameSize);
            Response r;
            if (request.op == Request::Op::Prepare) {
                r.handle = 1;
                r.params = {{QStringLiteral("vSQL"), ValueKind::String, ParamDirection::In},
                            {QStringLiteral("Result"), ValueKind::Variant, ParamDirection::Return}};
            }
            const QByteArray frame =
                request.op == Request::Op::Execute ? m_answer : encodeFrame(encodeResponse(r));
            for (qsizetype sent = 0; sent < frame.size();) {
                const qint64 n = socket->write(frame.constData() + sent,
                                               qMin<qsizetype>(frame.size() - sent, 1 << 20));
                if (n <= 0)
                    break;
                sent += n;
                socket->waitForBytesWritten(5000);
            }
            if (request.op == Request::Op::Execute)
                socket->waitForDisconnected(30000);
        }
        socket->abort();
    }
    void waitReady() { m_ready.acquire(); }

private:
    QByteArray m_answer;
    QSemaphore m_ready;
};

// An answer to the execute whose result is `valueJson` of `kind`.
QByteArray answerWith(const QByteArray &kind, const QByteArray &valueJson)
{
    return encodeFrame("{\"ok\":true,\"values\":[{\"k\":\"string\",\"v\":\"x\"},{\"k\":\"" + kind +
                       "\",\"v\":" + valueJson + "}]}");
}

} // namespace

class TestHostileInput : public QObject
{
    Q_OBJECT

    test::TavoServerProcess m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start(
            QString(), {QStringLiteral("--max-frame-memory"), QString::number(kFrameMemoryMiB),
                        QStringLiteral("--query-timeout"), QStringLiteral("1"),
                        QStringLiteral("--auth-max-wait"), QStringLiteral("1")}));
    }

    void theServerWithstandsEachClass_data()
    {
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<QString>("errorContains");

        const QByteArray connect = connectFrame();
        QTest::newRow("deep JSON array before connect")
            << QList<QByteArray>{executeFrame("jsonarray", nested(30000), "variant")}
            << "aninhado além de 64 níveis";
        QTest::newRow("deeper JSON array before connect, beyond the small frame")
            << QList<QByteArray>{executeFrame("jsonarray", nested(110000), "variant")}
            << "excede o limite";
        QTest::newRow("deep JSON array after connect")
            << QList<QByteArray>{connect, prepareFrame("_GeraDataSetJson"),
                                 executeFrame("jsonarray", nested(110000), "variant")}
            << "aninhado além de 64 níveis";
        QTest::newRow("packet declaring 1,000 fields and 300,000 empty rows")
            << QList<QByteArray>{connect, prepareFrame("_GeraJSON"),
                                 executeFrame("dataset", emptyRowsPacket(1000, 300000),
                                              "jsonarray")}
            << "não tem 1000 valores";
        QTest::newRow("frame of 64 MiB before connect")
            << QList<QByteArray>{header(64 * kMiB) + "{"} << "excede o limite";
        QTest::newRow("frame at the cap after connect, all small values")
            << QList<QByteArray>{connect, prepareFrame("_GeraDataSetJson"),
                                 executeFrame("jsonarray", zerosArray(64 * kMiB - 200), "variant")}
            << "memória livre";
        QTest::newRow("free query that never ends")
            << QList<QByteArray>{connect, prepareFrame("_Consultas"),
                                 executeFrame("string",
                                              stringJson("WITH RECURSIVE c(x) AS (SELECT 1 UNION "
                                                         "ALL SELECT x + 1 FROM c) SELECT "
                                                         "COUNT(*) FROM c"),
                                              "variant")}
            << "passou do tempo máximo";
        QTest::newRow("free query with a huge result")
            << QList<QByteArray>{connect, prepareFrame("_Consultas"),
                                 executeFrame("string",
                                              stringJson("WITH RECURSIVE c(x) AS (SELECT 1 UNION "
                                                         "ALL SELECT x + 1 FROM c) SELECT x, "
                                                         "printf('%.2000c', 'y') FROM c"),
                                              "variant")}
            << "Consulta recusada: o resultado passa de";
        QTest::newRow("free query building one huge value")
            << QList<QByteArray>{connect, prepareFrame("_Consultas"),
                                 executeFrame(
                                     "string",
                                     stringJson("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                                                "SELECT x + 1 FROM c LIMIT 1000) SELECT "
                                                "group_concat(printf('%.100000c', 'y')) "
                                                "FROM c"),
                                     "variant")}
            << "Consulta recusada"; // too big a value, or (slower builds) out of time
        QTest::newRow("free query calling a function that answers a pointer")
            << QList<QByteArray>{connect, prepareFrame("_Consultas"),
                                 executeFrame("string",
                                              stringJson("SELECT fts3_tokenizer('simple')"),
                                              "variant")}
            << "função não permitida";
        QTest::newRow("JSON text with 8,000 distinct keys")
            << QList<QByteArray>{connect, prepareFrame("_GeraDataSetJsonString"),
                                 executeFrame("string", stringJson(distinctKeys(8000)), "variant")}
            << "membros diferentes demais";
    }

    void theServerWithstandsEachClass()
    {
        QFETCH(QList<QByteArray>, frames);
        QFETCH(QString, errorContains);
        const int stored = countRows(m_server.dbFile(), QStringLiteral("LANCAMENTO"));
        const Outcome out = exchange(m_server.port(), frames);
        QVERIFY2(out.error.contains(errorContains), qPrintable(out.error));
        QVERIFY(m_server.running());
        QVERIFY(deskIsServed(m_server.port()));
        QCOMPARE(countRows(m_server.dbFile(), QStringLiteral("LANCAMENTO")), stored);
        if (kMeasuresMemory) {
            const qint64 peak = m_server.peakMemory();
            QVERIFY2(peak > 0 && peak <= kMemoryBound,
                     qPrintable(QStringLiteral("peak %1 MiB").arg(peak / kMiB)));
        }
    }

    void framesAtTheCapInFlightStayWithinTheBudget()
    {
        // Several desks send a frame at the cap at once: they wait for the budget in turn,
        // none is lost, and the server's memory stays within its bound.
        const QByteArray big =
            executeFrame("string", stringJson(QByteArray(64 * kMiB - 200, 'x')), "variant");
        QList<QThread *> senders;
        QAtomicInt answered = 0;
        for (int i = 0; i < 4; ++i)
            senders << QThread::create([&]() {
                const Outcome out = exchange(
                    m_server.port(), {connectFrame(), prepareFrame("_Consultas"), big}, 60000);
                if (!out.error.isEmpty())
                    answered.ref();
            });
        for (QThread *t : senders)
            t->start();
        for (QThread *t : senders) {
            QVERIFY(t->wait(120000));
            delete t;
        }
        QCOMPARE(answered.loadRelaxed(), 4); // each an answer: the query text is no SQL
        QVERIFY(deskIsServed(m_server.port()));
        if (kMeasuresMemory) {
            const qint64 peak = m_server.peakMemory();
            qInfo("peak server memory with 4 frames of 64 MiB in flight: %lld MiB", peak / kMiB);
            QVERIFY2(peak > 0 && peak <= kMemoryBound,
                     qPrintable(QStringLiteral("peak %1 MiB").arg(peak / kMiB)));
        }
    }

    void wrongCodesAreSlowedAndSummarized()
    {
        test::TavoServerProcess server;
        QVERIFY(server.start(QString(), {QStringLiteral("--auth-max-wait"), QStringLiteral("1")}));
        int checked = 0, slowed = 0;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 40; ++i) {
            const Outcome out = exchange(server.port(), {connectFrame("WRONG-CODE")});
            if (out.error.contains(QStringLiteral("Código de acesso inválido")))
                ++checked;
            else if (out.error.contains(QStringLiteral("Tentativas de acesso demais")))
                ++slowed;
        }
        qInfo("wrong codes checked: %d of 40 in %lld ms", checked, t.elapsed());
        QCOMPARE(checked + slowed, 40);
        // Three free tries, then one every 0.5, 1, 1, ... s.
        QVERIFY2(checked <= 3 + int(t.elapsed() / 500) + 1, qPrintable(QString::number(checked)));
        // The right code gets in once the wait is over.
        QTRY_VERIFY_WITH_TIMEOUT(deskIsServed(server.port()), 3000);
        // One log line for the first refusal; the rest go into a summary per interval.
        const QString log = server.output();
        QVERIFY2(log.count(QStringLiteral("recusad")) <= 2, qPrintable(log));
    }

    void aQueryStopsWhenItsClientLeaves()
    {
        // One session slot: the next desk gets in only once the runaway query has stopped.
        test::TavoServerProcess server;
        QVERIFY(
            server.start(QString(), {QStringLiteral("--max-sessions"), QStringLiteral("1"),
                                     QStringLiteral("--query-timeout"), QStringLiteral("600")}));
        {
            QTcpSocket s;
            s.connectToHost(QStringLiteral("127.0.0.1"), server.port());
            QVERIFY(s.waitForConnected(3000));
            s.write(connectFrame());
            QVERIFY(s.waitForReadyRead(3000));
            s.readAll();
            s.write(prepareFrame("_Consultas"));
            QVERIFY(s.waitForReadyRead(3000));
            s.readAll();
            s.write(executeFrame("string",
                                 stringJson("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT "
                                            "x + 1 FROM c) SELECT COUNT(*) FROM c"),
                                 "variant"));
            QVERIFY(s.waitForBytesWritten(3000));
            QVERIFY(!s.waitForReadyRead(300)); // running
            s.abort();
        }
        // A plain loop rather than QTRY_VERIFY: each try is itself a blocking exchange, which
        // the macro's own time keeping does not count, and it gave up early under load.
        QElapsedTimer t;
        t.start();
        bool served = false;
        while (!(served = exchange(server.port(), {connectFrame()}).error.isEmpty()) &&
               t.elapsed() < 30000)
            QThread::msleep(20);
        QVERIFY2(served, "no desk was served within 30 s of the runaway query's client leaving");
        qInfo("a desk was served %lld ms after the runaway query's client left", t.elapsed());
    }

    void theAccessCodeComesFromAFile()
    {
        test::TavoServerProcess server;
        const QString file = server.folder() + QStringLiteral("/code.txt");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("  OUTRO-CODIGO-123 \n");
        f.close();
        QVERIFY(server.start(QString(), {QStringLiteral("--access-code-file"), file}));
        QVERIFY(exchange(server.port(), {connectFrame()})
                    .error.contains(QStringLiteral("Código de acesso inválido")));
        QVERIFY(exchange(server.port(), {connectFrame("OUTRO-CODIGO-123")}).error.isEmpty());
    }

    void theClientWithstandsEachClass_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("errorContains");
        QTest::newRow("deep JSON array")
            << answerWith("jsonarray", nested(110000)) << "aninhado além de 64 níveis";
        QTest::newRow("packet declaring 1,000 fields and 300,000 empty rows")
            << answerWith("dataset", emptyRowsPacket(1000, 300000)) << "não tem 1000 valores";
        QTest::newRow("frame over the cap") << header(64 * kMiB + 1) + "{"
                                            << "excede o limite";
        QTest::newRow("frame at the cap, all small values")
            << answerWith("jsonarray", zerosArray(64 * kMiB - 200)) << "memória livre";
    }

    void theClientWithstandsEachClass()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, errorContains);
        FakeServer fake(answer);
        fake.start();
        fake.waitReady();
        QString error;
        {
            TDBXConnection conn;
            conn.open(QStringLiteral("127.0.0.1"), fake.port, kDeskParams,
                      ConnectTimeouts{2000, 10000});
            TdtmFinanceiroClient fin(&conn);
            try {
                fin._Consultas(QStringLiteral("SELECT 1"));
            } catch (const EDBXError &e) {
                error = e.message();
            }
        }
        QVERIFY(fake.wait(30000));
        QVERIFY2(error.contains(errorContains), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestHostileInput)
#include "tst_hostile_input.moc"
