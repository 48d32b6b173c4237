// Free queries: read-only by the database's own doing, one statement, typed columns.
#include "store/Schema.h"
#include "store/Store.h"

#include "shared/common/Exceptions.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace tavo;
using namespace tavo::server;

// A Store::initialize on a new file yields a store with 3 companies and 3 installments with
// SITUACAO 'P'. writesAreRefused counts both again after each refused statement.
class TestStoreQueries : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;

    // Runs sql through consultas and returns the Exception's message, or an empty string when the
    // query succeeds. Other exception types are not caught and fail the test.
    QString failureOf(const QString &sql)
    {
        try {
            m_store->consultas(sql);
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }

private slots:
    // No TestDatabase here: initialize creates the file itself in the empty directory.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString file = m_dir.filePath(QStringLiteral("tavo.db"));
        Store::initialize(file);
        m_store = std::make_unique<Store>(file);
    }
    void cleanupTestCase() { m_store.reset(); }

    // The query names RDB$DATABASE, and the store must still answer it. The answer is one
    // DATABANCO column of type DateTime, in local time, within two seconds of the clock read
    // before and after the call.
    void serverTimestampInLocalTime()
    {
        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        const DataPacket p = m_store->consultas(
            QStringLiteral("SELECT CURRENT_TIMESTAMP AS DATABANCO FROM RDB$DATABASE"));
        const QDateTime after = QDateTime::currentDateTime().addSecs(2);
        QCOMPARE(p.rowCount(), 1);
        QCOMPARE(p.fields().at(0).name, QStringLiteral("DATABANCO"));
        QCOMPARE(p.fields().at(0).type, FieldType::DateTime);
        const QDateTime now = p.value(0, 0).toDateTime();
        QVERIFY2(now >= before && now <= after, qPrintable(now.toString(Qt::ISODate)));
    }

    void writesAreRefused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("reason");
        QTest::newRow("insert")
            << "INSERT INTO EMPRESA (COD_EMP, NOME_EMP, CNPJ_EMP, PADRAOGUIA_EMP, FEBRABAN_EMP)"
               " VALUES (99, 'X', 'X', 'F', '0000')"
            << "recusada";
        QTest::newRow("update") << "UPDATE PARCELA SET SITUACAO = 'P'"
                                << "recusada";
        QTest::newRow("delete") << "DELETE FROM EMPRESA"
                                << "recusada";
        QTest::newRow("create") << "CREATE TABLE X (A INTEGER)"
                                << "recusada";
        QTest::newRow("create temp") << "CREATE TEMP TABLE X (A INTEGER)"
                                     << "recusada";
        QTest::newRow("drop") << "DROP TABLE EMPRESA"
                              << "recusada";
        QTest::newRow("attach") << "ATTACH DATABASE ':memory:' AS other"
                                << "recusada";
        QTest::newRow("pragma user_version") << "PRAGMA user_version = 99"
                                             << "recusada";
        QTest::newRow("pragma query_only off") << "PRAGMA query_only = OFF"
                                               << "recusada";
        QTest::newRow("begin") << "BEGIN"
                               << "recusada";
        QTest::newRow("write with") << "WITH x AS (SELECT 1) DELETE FROM EMPRESA"
                                    << "recusada";
        QTest::newRow("second statement") << "SELECT 1 AS A; DELETE FROM EMPRESA"
                                          << "única instrução";
        QTest::newRow("two selects") << "SELECT 1 AS A; SELECT 2 AS B"
                                     << "única instrução";
        QTest::newRow("nothing") << "  -- only a comment"
                                 << "vazia";
        QTest::newRow("syntax error") << "SELEC 1"
                                      << "Erro na consulta";
    }
    void writesAreRefused()
    {
        QFETCH(QString, sql);
        QFETCH(QString, reason);
        // Every case must throw an Exception; an empty message means the statement ran and the
        // check fails.
        const QString message = failureOf(sql);
        QVERIFY2(message.contains(reason), qPrintable(message));
        // Nothing changed, and the connection still answers (and is still read-only).
        const DataPacket p = m_store->consultas(
            QStringLiteral("SELECT (SELECT COUNT(*) FROM EMPRESA) AS E,"
                           " (SELECT COUNT(*) FROM PARCELA WHERE SITUACAO = 'P') AS PAGAS"));
        QCOMPARE(p.value(0, 0).toInt(), 3);
        QCOMPARE(p.value(0, 1).toInt(), 3);
        QVERIFY(failureOf(QStringLiteral("CREATE TEMP TABLE Y (A INTEGER)")).contains(u"recusada"));
        QCOMPARE(m_store->consultas(QStringLiteral("PRAGMA user_version")).value(0, 0).toInt(),
                 kSchemaVersion);
    }

    void oneStatementWithTrailingBlanksAndComments()
    {
        // A semicolon, a comment and blanks after the one statement do not count as a second
        // statement.
        const DataPacket p = m_store->consultas(QStringLiteral("SELECT 7 AS N; -- seven\n  "));
        QCOMPARE(p.value(0, 0).toInt(), 7);
    }

    // A column read from a table takes its declared type, even when the value is null. Otherwise
    // the type follows the values: an integer beyond 32 bits becomes Float, and an all-NULL column
    // is String. Mixed integer and text is String, with 1 read as "1". Text shaped like
    // 'YYYY-MM-DD hh:mm:ss' becomes DateTime, read as UTC and turned into local time.
    void columnKinds_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("first");
        QTest::newRow("declared integer")
            << "SELECT COD_EMP FROM EMPRESA ORDER BY 1" << int(FieldType::Integer) << QVariant(1);
        QTest::newRow("declared text") << "SELECT FEBRABAN_EMP FROM EMPRESA ORDER BY COD_EMP"
                                       << int(FieldType::String) << QVariant("0417");
        QTest::newRow("declared real") << "SELECT VRORIGINAL FROM PARCELA WHERE COD_DIV = 10011"
                                       << int(FieldType::Float) << QVariant(180.0);
        QTest::newRow("declared date")
            << "SELECT VENCIMENTO FROM PARCELA WHERE COD_DIV = 50011 ORDER BY PARCELA"
            << int(FieldType::Date) << QVariant(QDate(2019, 3, 15));
        QTest::newRow("declared real, null") << "SELECT VRCUSTA FROM PARCELA WHERE COD_DIV = 10011"
                                             << int(FieldType::Float) << QVariant();
        QTest::newRow("expression integer")
            << "SELECT COUNT(*) AS N FROM EMPRESA" << int(FieldType::Integer) << QVariant(3);
        QTest::newRow("beyond 32 bits")
            << "SELECT 3000000000 AS N" << int(FieldType::Float) << QVariant(3000000000.0);
        QTest::newRow("expression real")
            << "SELECT 1.5 AS F" << int(FieldType::Float) << QVariant(1.5);
        QTest::newRow("expression text")
            << "SELECT 'abc' AS T" << int(FieldType::String) << QVariant("abc");
        QTest::newRow("bytes") << "SELECT x'00ff' AS B" << int(FieldType::Blob)
                               << QVariant(QByteArray("\x00\xff", 2));
        QTest::newRow("null") << "SELECT NULL AS N" << int(FieldType::String) << QVariant();
        QTest::newRow("mixed") << "SELECT 1 AS M UNION ALL SELECT 'a'" << int(FieldType::String)
                               << QVariant("1");
        QTest::newRow("utc text to local")
            << "SELECT '2025-01-02 03:04:05' AS T" << int(FieldType::DateTime)
            << QVariant(
                   QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), QTimeZone::utc()).toLocalTime());
    }
    // Only the first column's type and the first row's value are checked.
    void columnKinds()
    {
        QFETCH(QString, sql);
        QFETCH(int, type);
        QFETCH(QVariant, first);
        const DataPacket p = m_store->consultas(sql);
        QCOMPARE(int(p.fields().at(0).type), type);
        QVERIFY(p.rowCount() >= 1);
        QCOMPARE(p.value(0, 0), first);
    }
};

QTEST_GUILESS_MAIN(TestStoreQueries)
#include "tst_store_queries.moc"
