// Free queries (_Consultas) take their limits from the server's flags on either store, and
// a query whose client leaves stops at once, its session slot free again.
#include "TavoServerProcess.h"
#include "connection/AccessCode.h"
#include "platform/dbx/DBXConnection.h"
#include "proxies/UClassePrincipal.h"
#include "shared/common/Exceptions.h"
#include "shared/dataset/DataPacket.h"
#include "shared/wire/Frame.h"
#include "shared/wire/Messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

using namespace tavo;

namespace {

// The store the test server uses decides the SQL dialect of the queries below.
bool onPostgreSql()
{
    return test::TestDatabase::onPostgreSql();
}

// A query that runs until it is stopped.
QString endlessQuery()
{
    // PostgreSQL sleeps for 600 s; on SQLite the recursive CTE has no stop condition, so only the
    // server's limit or a cancellation ends it.
    return onPostgreSql() ? QStringLiteral("SELECT pg_sleep(600)")
                          : QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT "
                                           "x + 1 FROM c) SELECT COUNT(*) FROM c");
}

// `rows` rows of a text of `length` bytes each.
QString longTexts(int rows, int length)
{
    // .arg(length) fills %1 and .arg(rows) fills %2; on SQLite, printf's %c with a precision
    // repeats the character that many times. For example, longTexts(2, 400000) gives two rows of
    // 400000 bytes, about 0.8 MB and under 1 MiB, while four such rows come to about 1.6 MB.
    return onPostgreSql()
               ? QStringLiteral("SELECT repeat('y', %1) FROM generate_series(1, %2)")
                     .arg(length)
                     .arg(rows)
               : QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                "WHERE x < %2) SELECT printf('%.%1c', 'y') FROM c")
                     .arg(length)
                     .arg(rows);
}

// A plain recursive CTE that both stores accept; numbers(5) gives the rows 1 to 5.
QString numbers(int rows)
{
    return QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                          "WHERE x < %1) SELECT x FROM c")
        .arg(rows);
}

QByteArray frame(const QByteArray &json)
{
    return encodeFrame(json);
}

// One answer frame from `s`, or an empty array when none came within `ms`.
QByteArray readAnswer(QTcpSocket &s, int ms)
{
    QByteArray buffer;
    QElapsedTimer t;
    t.start();
    // Each pass first tries to parse a whole frame from the bytes gathered so far, then reads
    // more; it gives up early only when nothing is buffered, nothing arrives within 50 ms and the
    // socket is no longer connected.
    while (t.elapsed() < ms) {
        const FrameParse f = parseFrame(buffer);
        if (f.status == FrameParse::Ok)
            return f.payload.toByteArray();
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(50) &&
            s.state() != QAbstractSocket::ConnectedState)
            break;
        buffer += s.readAll();
    }
    return {};
}

// What a desk gets for `sql`: the rows it answered, or the error's text.
QString outcomeOf(quint16 port, const QString &sql)
{
    // Any Exception, whether from connecting or from the query, becomes its message, so that
    // expected outcomes can be compared as text.
    TDBXConnection conn;
    try {
        conn.open(QStringLiteral("127.0.0.1"), port,
                  {{QStringLiteral("DSAutentica"), QString::fromLatin1(kAccessCode)}},
                  ConnectTimeouts{});
        TdtmFinanceiroClient fin(&conn);
        return QStringLiteral("answered %1 rows")
            .arg(fin._Consultas(sql).value<DataPacket>().rowCount());
    } catch (const Exception &e) {
        return e.message();
    }
}

} // namespace

class TestQueryLimits : public QObject
{
    Q_OBJECT

private:
    test::TavoServerProcess m_server;

private slots:
    void initTestCase()
    {
        // The limits are 1 s per query, 5 rows and 1 MiB per result; the rows below fall on each
        // side of each limit.
        QVERIFY(
            m_server.start(QString(), {QStringLiteral("--query-timeout"), QStringLiteral("1"),
                                       QStringLiteral("--query-max-rows"), QStringLiteral("5"),
                                       QStringLiteral("--query-max-bytes"), QStringLiteral("1")}));
    }

    void theFlagsBoundEachQuery_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("rows at the limit") << numbers(5) << "answered 5 rows";
        QTest::newRow("one row beyond") << numbers(6) << "o resultado passa de 5 linhas";
        QTest::newRow("bytes within") << longTexts(2, 400000) << "answered 2 rows";
        QTest::newRow("bytes beyond") << longTexts(4, 400000) << "o resultado passa de 1 MiB";
        QTest::newRow("time beyond") << endlessQuery() << "passou do tempo máximo de 1 s";
    }

    void theFlagsBoundEachQuery()
    {
        QFETCH(QString, sql);
        QFETCH(QString, outcome);
        const QString answer = outcomeOf(m_server.port(), sql);
        QVERIFY2(answer.contains(outcome), qPrintable(answer));
    }

    void aQueryStopsWhenItsClientLeaves()
    {
        // One session slot and an hour to run: the next desk gets in only once the query has
        // been stopped for the client that left.
        test::TavoServerProcess server;
        QVERIFY(
            server.start(QString(), {QStringLiteral("--max-sessions"), QStringLiteral("1"),
                                     QStringLiteral("--query-timeout"), QStringLiteral("3600")}));
        {
            QTcpSocket s;
            s.connectToHost(QStringLiteral("127.0.0.1"), server.port());
            QVERIFY(s.waitForConnected(3000));
            // Speaks the wire protocol by hand (connect, prepare _Consultas as handle 1, execute
            // it), so the socket can be dropped while the query runs.
            s.write(frame("{\"op\":\"connect\",\"params\":[[\"DSAutentica\",\"" +
                          QByteArray(kAccessCode) + "\"]]}"));
            QVERIFY(decodeResponse(readAnswer(s, 3000)).ok);
            s.write(frame("{\"op\":\"prepare\",\"text\":\"TdtmFinanceiro._Consultas\"}"));
            QVERIFY(decodeResponse(readAnswer(s, 3000)).ok);
            // The query is JSON-encoded inside an array and the brackets are cut off by
            // mid(1).chopped(1), which leaves a quoted, escaped JSON string as "v".
            s.write(frame("{\"op\":\"execute\",\"handle\":1,\"values\":[{\"k\":\"string\",\"v\":" +
                          QJsonDocument(QJsonArray{endlessQuery()})
                              .toJson(QJsonDocument::Compact)
                              .mid(1)
                              .chopped(1) +
                          "},{\"k\":\"variant\",\"v\":null}]}"));
            QVERIFY(s.waitForBytesWritten(3000));
            QVERIFY(readAnswer(s, 500).isEmpty()); // running
            // abort drops the connection at once, like a client that disappears.
            s.abort();
        }
        QElapsedTimer t;
        t.start();
        QString outcome;
        // Retries a one-row query every 50 ms for up to 30 s; it succeeds only after the server
        // has stopped the abandoned query and freed the single session slot.
        while ((outcome = outcomeOf(server.port(), numbers(1))) !=
                   QStringLiteral("answered 1 rows") &&
               t.elapsed() < 30000)
            QThread::msleep(50);
        QCOMPARE(outcome, QStringLiteral("answered 1 rows"));
        qInfo("a desk was served %lld ms after the query's client left", t.elapsed());
    }
};

// QTEST_GUILESS_MAIN builds a QCoreApplication, since these tests show no widgets.
QTEST_GUILESS_MAIN(TestQueryLimits)
#include "tst_query_limits.moc"
