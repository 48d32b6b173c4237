// Boleto requests: checked, stored as received in one transaction, numbered uniquely.
#include "TestDatabase.h"
#include "shared/catalog/BoletoRequestRecords.h"
#include "store/BoletoLayouts.h"
#include "store/SqlSupport.h"
#include "store/Store.h"
#include "store/StoreCopy.h"

#include "shared/common/Exceptions.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

using namespace tavo;
using namespace tavo::server;
using tavo::test::TestDatabase;

namespace {

// A fixed day used for every request and debt query, so derived dates such as the next-day due
// date and the item timestamps are the same on every run.
const QDate kToday(2025, 6, 15);

// Identifies the installment an item is for: a debt number, an installment number, and a TP value
// that is 1 unless given.
struct ItemKey
{
    int debt;
    int installment;
    int tp = 1;
};

// Writes one field of a packet by name, finding its column with indexOf.
void set(DataPacket &p, int row, const char *field, const QVariant &value)
{
    p.setValue(row, p.indexOf(QString::fromLatin1(field)), value);
}

// The lançamento record as the client fills it.
DataPacket lancamento(int empresa, const QString &cadastro, const QString &requerente)
{
    // Filled the way the client fills it. The inclusion time carries milliseconds, and
    // storesTheRequestAsReceived compares every stored field with this packet, so those
    // milliseconds must survive storage.
    LancamentoRecord lan;
    lan.COD_EMP_LAN = empresa;
    lan.DATA_LAN = kToday;
    lan.COD_CAD_LAN = cadastro;
    // The due date is the next day. boletoRequestForTheDocument expects it back as dueDate, and
    // the "no due date" case clears it.
    lan.VENCI_LAN = kToday.addDays(1);
    lan.REQUE_LAN = requerente;
    lan.DTA_INC_LAN = QDateTime(kToday, QTime(10, 20, 30, 456));
    return lancamentoPacket(lan);
}

// Item records for installments of a debt list, with the amounts it shows, made as the
// client makes them; an installment the list does not hold gets amounts of 1.00.
DataPacket items(int empresa, const DataPacket &debts, const QList<ItemKey> &keys)
{
    DataPacket its(itensLayout());
    for (const ItemKey &k : keys) {
        // The loop does not stop at a match, so if the list held an installment twice the last
        // matching row would win. A value of -1 means the installment is not listed.
        int source = -1;
        for (int d = 0; d < debts.rowCount(); ++d)
            if (debts.value(d, debts.indexOf(u"DIVIDA")).toInt() == k.debt &&
                debts.value(d, debts.indexOf(u"PARCELA")).toInt() == k.installment)
                source = d;
        // For an unlisted installment this is an empty reader, and it is never called because the
        // lambda checks source first.
        const DebtRowReader listed = source < 0 ? DebtRowReader() : debtRowOf(debts, source);
        // Answers itemFromDebtRow's field lookups. The key's own debt, installment and TP take
        // precedence over the listed row. An unlisted installment gets EXERCICIO 2025, 1.0 for
        // every VR field and null for the rest, which lets the refusal tests build items the store
        // must reject.
        const DebtRowReader row = [&](const QString &field) -> QVariant {
            if (field == u"DIVIDA")
                return k.debt;
            if (field == u"PARCELA")
                return k.installment;
            if (field == u"TP")
                return k.tp;
            if (source >= 0)
                return listed(field);
            if (field == u"EXERCICIO")
                return 2025;
            return field.startsWith(u"VR") ? QVariant(1.0) : QVariant();
        };
        // Every item gets "5" and a timestamp one second after the lançamento's inclusion time.
        appendItem(its, itemFromDebtRow(empresa, row, QStringLiteral("5"),
                                        QDateTime(kToday, QTime(10, 20, 31, 7))));
    }
    return its;
}

// A copy of the packet with one field left out or given another kind or name.
DataPacket reshaped(const DataPacket &p, const QString &field, std::optional<FieldType> newType,
                    const QString &newName = QString())
{
    // defs collects the output fields. source, in step with defs, holds the input column that each
    // output field is copied from.
    FieldDefs defs;
    QList<int> source;
    for (int c = 0; c < p.fieldCount(); ++c) {
        FieldDef f = p.fields().at(c);
        if (f.name == field) {
            // With neither a new type nor a new name, the field is dropped.
            if (!newType && newName.isEmpty())
                continue;
            if (newType)
                f.type = *newType;
            if (!newName.isEmpty())
                f.name = newName;
        }
        defs << f;
        source << c;
    }
    DataPacket out(defs);
    // Rows are copied column by column through source, so a dropped column's values are gone too
    // and a retyped column keeps its old values under the new type.
    for (int r = 0; r < p.rowCount(); ++r) {
        out.appendRow();
        for (int c = 0; c < defs.size(); ++c)
            out.setValue(r, c, p.value(r, source[c]));
    }
    return out;
}

} // namespace

class TestStoreBoleto : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Creates the test database. create returns the value that Store::initialize and Store then
    // open. The copy test also calls create with an empty path to get a PostgreSQL target.
    TestDatabase m_databases;
    QString m_file;
    std::unique_ptr<Store> m_store;

    // Returns a table's row count from the first column of the first row. The refusal and
    // concurrency tests compare this count before and after a request.
    int count(const char *table)
    {
        return m_store
            ->consultas(QStringLiteral("SELECT COUNT(*) AS N FROM %1").arg(QLatin1String(table)))
            .value(0, 0)
            .toInt();
    }
    // Builds items for company 1, registration 1001, against that registration's debt list as the
    // store returns it for kToday.
    DataPacket everydayItems(const QList<ItemKey> &keys)
    {
        return items(1, m_store->recuperaPrcDivida("1", "1001", "5", kToday), keys);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_databases.create(m_dir.filePath(QStringLiteral("tavo.db")));
        QVERIFY(!m_file.isEmpty());
        // The schema is set up before the first Store opens the database.
        Store::initialize(m_file);
        m_store = std::make_unique<Store>(m_file);
    }
    // Drops the shared store's connection once the last test has run.
    void cleanupTestCase() { m_store.reset(); }

    void storesTheRequestAsReceived()
    {
        const DataPacket lan = lancamento(1, "1001", "PADARIA PAO QUENTE LTDA");
        const DataPacket its = everydayItems({{10011, 1}, {10012, 3}, {10013, 1}});
        const int number = m_store->geraBoletoWeb(lan, its, kToday);
        // The first number handed out is at least 900001.
        QVERIFY(number >= 900001);

        const DataPacket storedLan = m_store->consultas(
            QStringLiteral("SELECT * FROM LANCAMENTO WHERE BOLETO_DIV = %1").arg(number));
        QCOMPARE(storedLan.rowCount(), 1);
        // Every field in the lançamento layout comes back exactly as it was sent.
        for (const FieldDef &f : lancamentoLayout())
            QVERIFY2(storedLan.value(0, storedLan.indexOf(f.name)) ==
                         lan.value(0, lan.indexOf(f.name)),
                     qPrintable(f.name));
        // Ordered by ITEM so stored row r can be matched with input row r, which means items must
        // keep the order they were sent in.
        const DataPacket storedIts = m_store->consultas(
            QStringLiteral("SELECT * FROM LANCAMENTO_ITEM WHERE BOLETO_DIV = %1 ORDER BY ITEM")
                .arg(number));
        QCOMPARE(storedIts.rowCount(), 3);
        for (int r = 0; r < 3; ++r)
            for (const FieldDef &f : itensLayout())
                QVERIFY2(storedIts.value(r, storedIts.indexOf(f.name)) ==
                             its.value(r, its.indexOf(f.name)),
                         qPrintable(QStringLiteral("%1 row %2").arg(f.name).arg(r)));
    }

    void boletoRequestForTheDocument()
    {
        const DataPacket debts = m_store->recuperaPrcDivida("007", "7001", "5", kToday);
        const int number =
            m_store->geraBoletoWeb(lancamento(7, "7001", "COOPERATIVA"),
                                   items(7, debts, {{70011, 1}, {70011, 2}}), kToday);
        // A boleto is found only under the company that made it. "007" finds company 7's boleto,
        // "1" does not, and no company finds a number that no boleto has.
        QVERIFY(!m_store->boletoRequest("1", number)); // not company 1's
        QVERIFY(!m_store->boletoRequest("007", 123));
        const auto request = m_store->boletoRequest("007", number);
        QVERIFY(request);
        QCOMPARE(request->divida, number);
        QCOMPARE(request->dueDate, kToday.addDays(1));
        QCOMPARE(request->company.code, 7);
        QCOMPARE(request->company.cnpj, QStringLiteral("70.707.070/0001-60"));
        QCOMPARE(request->company.febraban, QStringLiteral("0707"));
        QCOMPARE(request->company.padraoGuia, QStringLiteral("F"));
        QVERIFY(!request->company.bank.isEmpty());
        QCOMPARE(request->taxpayer.registration, QStringLiteral("7001"));
        QCOMPARE(request->taxpayer.name, QStringLiteral("COOPERATIVA AGRICOLA CAMPO ALEGRE"));
        QCOMPARE(request->taxpayer.cnpj, QStringLiteral("99.000.111/0001-65"));
        QCOMPARE(request->items.size(), 2);
        // The item's fields come from the debt list and the store's records, not from the request
        // packet: the revenue name, the year, the type, and a due date ten days before kToday.
        const BoletoItem &first = request->items.at(0);
        QCOMPARE(first.revenue, QStringLiteral("TAXA DE LICENCA E FUNCIONAMENTO"));
        QCOMPARE(first.year, 2025);
        QCOMPARE(first.installment, 1);
        QCOMPARE(first.tipo, QStringLiteral("DO EXERCICIO"));
        QCOMPARE(first.dueDate, kToday.addDays(-10));
        QCOMPARE(first.total, debts.value(0, debts.indexOf(u"VRTOTAL")).toDouble());
        // The request total is the sum of the items' VRTOTAL values, taken here as the first two
        // rows of the debt list.
        QCOMPARE(request->total, debts.value(0, debts.indexOf(u"VRTOTAL")).toDouble() +
                                     debts.value(1, debts.indexOf(u"VRTOTAL")).toDouble());
    }

    void refusesAndStoresNothing_data()
    {
        // Each row names one change to an otherwise good request and a phrase that the refusal
        // message must contain.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        QTest::newRow("lançamento field missing") << "drop VENCI_LAN"
                                                  << "falta o campo VENCI_LAN";
        QTest::newRow("item field missing") << "drop TP_PAR_TS"
                                            << "falta o campo TP_PAR_TS";
        // The item field is TP_PAR_TS. Renamed to TP_PAR_ITS, with the _ITS suffix other item
        // fields such as COD_EMP_ITS use, it counts as missing.
        QTest::newRow("TP_PAR_TS under the usual name") << "rename TP_PAR_TS"
                                                        << "falta o campo TP_PAR_TS";
        QTest::newRow("wrong kind") << "float COD_DIV_ITS"
                                    << "deveria ser do tipo integer";
        QTest::newRow("date-time for a date") << "datetime DATA_LAN"
                                              << "deveria ser do tipo date";
        QTest::newRow("no items") << "no items"
                                  << "nenhuma parcela";
        QTest::newRow("two lançamentos") << "two lançamentos"
                                         << "um registro";
        QTest::newRow("no due date") << "no due date"
                                     << "vencimento";
        QTest::newRow("unknown installment after a good one") << "unknown"
                                                              << "não existe";
        QTest::newRow("paid installment") << "paid"
                                          << "já foi paga";
        QTest::newRow("cancelled installment") << "cancelled"
                                               << "não está em aberto";
        QTest::newRow("another registration's") << "foreign"
                                                << "não pertence ao cadastro 1001";
        QTest::newRow("same installment twice") << "twice"
                                                << "mais de uma vez";
        QTest::newRow("item of another company") << "other company item"
                                                 << "não é da empresa";
        QTest::newRow("unknown company") << "unknown company"
                                         << "empresa 5 não existe";
    }
    void refusesAndStoresNothing()
    {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        DataPacket lan = lancamento(1, "1001", "PADARIA PAO QUENTE LTDA");
        DataPacket its = everydayItems({{10011, 1}});
        // The second word of the change: the field to drop, rename or retype.
        const QString field = change.section(u' ', 1);
        // A dropped field ending in _LAN is removed from the lançamento; any other dropped field
        // is removed from the items.
        if (change.startsWith(u"drop ")) {
            (field.endsWith(u"_LAN") ? lan : its) =
                reshaped(field.endsWith(u"_LAN") ? lan : its, field, std::nullopt);
        } else if (change.startsWith(u"rename ")) {
            its = reshaped(its, field, std::nullopt, QStringLiteral("TP_PAR_ITS"));
        } else if (change.startsWith(u"float ")) {
            its = reshaped(its, field, FieldType::Float);
        } else if (change.startsWith(u"datetime ")) {
            lan = reshaped(lan, field, FieldType::DateTime);
        } else if (change == u"no items") {
            its = DataPacket(itensLayout());
        } else if (change == u"two lançamentos") {
            // Appending an empty row gives the request two lançamento rows.
            lan.appendRow();
        } else if (change == u"no due date") {
            set(lan, 0, "VENCI_LAN", QVariant());
        } else if (change == u"unknown") {
            // 10012/99 is not in the debt list, so items gives it 1.00 amounts. The good first
            // item does not save the request.
            its = everydayItems({{10011, 1}, {10012, 99}});
        } else if (change == u"paid") {
            its = everydayItems({{10012, 1}});
        } else if (change == u"cancelled") {
            // Registration 4001 with an empty debt list, so the item for 40011/3 is built from
            // defaults, and the store finds that installment not open.
            lan = lancamento(1, "4001", "LIVRARIA");
            its = items(1, DataPacket(), {{40011, 3}});
        } else if (change == u"foreign") {
            // 20011 is a debt of a registration other than 1001.
            its = everydayItems({{10011, 1}, {20011, 1}});
        } else if (change == u"twice") {
            // The same installment appears twice in one request.
            its = everydayItems({{10012, 2}, {10012, 2}});
        } else if (change == u"other company item") {
            set(its, 0, "COD_EMP_ITS", 2);
        } else if (change == u"unknown company") {
            set(lan, 0, "COD_EMP_LAN", 5);
            set(its, 0, "COD_EMP_ITS", 5);
        }
        // Counts are taken before the attempt. If a refused request kept any rows, the counts
        // would differ afterwards.
        const int lancamentos = count("LANCAMENTO");
        const int itens = count("LANCAMENTO_ITEM");
        QString message;
        try {
            // An accepted request leaves message empty, which fails the check below.
            m_store->geraBoletoWeb(lan, its, kToday);
        } catch (const Exception &e) {
            message = e.message();
        }
        QVERIFY2(message.startsWith(u"Boleto recusado") && message.contains(reason),
                 qPrintable(message));
        // Nothing from a refused request is kept: neither table grows.
        QCOMPARE(count("LANCAMENTO"), lancamentos);
        QCOMPARE(count("LANCAMENTO_ITEM"), itens);
    }

    // The same request from several threads at once: one boleto, one number for all. A
    // request for other installments gets a number of its own.
    // The rule is the store's, not only the code's: a second live item for an installment is
    // refused by the database itself, and superseding a boleto retires its items.
    void theStoreHoldsOneLivePerInstallment()
    {
        // Installment 5 of debt 10012 goes into a new boleto. A separate connection then writes
        // straight to the tables, bypassing Store.
        const int number = m_store->geraBoletoWeb(lancamento(1, "1001", "PADARIA"),
                                                  everydayItems({{10012, 5}}), kToday);
        const QString name = QStringLiteral("raw-writer");
        {
            // The raw connection lives inside this block so that every QSqlDatabase and QSqlQuery
            // using it is gone before removeDatabase, which Qt needs in order to drop a connection
            // cleanly.
            QSqlDatabase db = openConnection(name, m_file);
            QSqlQuery q(db);
            // A second item for 10012/5 must be refused by a uniqueness rule, whatever the
            // statement's other values are.
            QVERIFY(!q.exec(
                QStringLiteral(
                    "INSERT INTO LANCAMENTO_ITEM (BOLETO_DIV, ITEM, COD_EMP_ITS, COD_DIV_ITS,"
                    " PARCELA_ITS, TP_ITS) VALUES (%1, 99, 1, 10012, 5, 1)")
                    .arg(number)));
            QVERIFY2(q.lastError().text().contains(u"unique", Qt::CaseInsensitive),
                     qPrintable(q.lastError().text()));
            // The boleto is marked as superseded by its own number just to set the column. With no
            // Store call in between, its item must then read VIVO 0.
            QVERIFY(q.exec(QStringLiteral("UPDATE LANCAMENTO SET SUBSTITUIDO_POR = %1 WHERE"
                                          " BOLETO_DIV = %1")
                               .arg(number)));
            QVERIFY(q.exec(QStringLiteral("SELECT VIVO FROM LANCAMENTO_ITEM WHERE BOLETO_DIV = %1")
                               .arg(number)));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
            // finish releases the query's result set before the connection is closed.
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // A SQLite store with boletos, one superseded, moves whole into an empty PostgreSQL
    // database: the same rows, the same boletos read back, numbers go on after the last.
    void copiesASqliteStoreIntoAnEmptyPostgreSqlDatabase()
    {
        if (!TestDatabase::onPostgreSql())
            QSKIP("the copy's target is PostgreSQL: runs in the PostgreSQL pass");
        // A separate SQLite store in m_dir is the source of the copy.
        const QString file = m_dir.filePath(QStringLiteral("source.db"));
        Store::initialize(file);
        int first = 0, second = 0;
        {
            // The source store closes at the end of this block, before copyStore reads the file.
            Store source(file);
            const DataPacket debts = source.recuperaPrcDivida("1", "1001", "5", kToday);
            first = source.geraBoletoWeb(lancamento(1, "1001", "PADARIA"),
                                         items(1, debts, {{10012, 5}}), kToday);
            // The second request repeats 10012/5 and adds 10012/6. The test expects the first
            // boleto to end up superseded by this one.
            second = source.geraBoletoWeb(lancamento(1, "1001", "PADARIA"),
                                          items(1, debts, {{10012, 5}, {10012, 6}}), kToday);
        }
        TestDatabase databases;
        const QString target = databases.create(QString());
        QVERIFY(!target.isEmpty());
        const QString counts = copyStore(file, target);
        // Three items in total: one from the first boleto and two from the second.
        QVERIFY2(counts.contains(u"LANCAMENTO_ITEM: 3"), qPrintable(counts));

        Store::initialize(target); // as a server starting on it
        Store copy(target);
        // The superseded boleto still reads back from the copy, and supersededBy names the second
        // boleto.
        const auto superseded = copy.boletoRequest("1", first);
        QVERIFY(superseded);
        QCOMPARE(superseded->supersededBy, second);
        QCOMPARE(copy.boletoRequest("1", second)->items.size(), 2);
        // A request for 10012/6 alone matches neither boleto, so it gets a new number: the one
        // right after the highest copied number.
        QCOMPARE(copy.geraBoletoWeb(
                     lancamento(1, "1001", "PADARIA"),
                     items(1, copy.recuperaPrcDivida("1", "1001", "5", kToday), {{10012, 6}}),
                     kToday),
                 second + 1);
        // A second copy into the same database throws now that the database holds rows.
        QVERIFY_THROWS_EXCEPTION(Exception, copyStore(file, target)); // not empty any more
    }

    void concurrentIdenticalRequestsGetOneNumber()
    {
        // 4 threads of 15 requests each make 60 identical requests.
        constexpr int kThreads = 4;
        constexpr int kEach = 15;
        const DataPacket lan = lancamento(1, "6001", "REDE ATACADISTA BOM PRECO S.A.");
        const DataPacket its = items(1, m_store->recuperaPrcDivida("1", "6001", "5", kToday),
                                     {{600000, 1}, {600000, 2}, {600101, 5}});
        const int before = count("LANCAMENTO");
        // Each thread writes only its own slot, so the vectors need no lock. They are read only
        // after join.
        std::vector<QList<int>> numbers(kThreads);
        std::vector<QString> errors(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // An exception escaping a std::thread's function would call std::terminate, so
                // each thread keeps its error, and the main thread checks them after join.
                try {
                    Store store(m_file); // one connection per thread
                    for (int i = 0; i < kEach; ++i)
                        numbers[t] << store.geraBoletoWeb(lan, its, kToday);
                } catch (const Exception &e) {
                    errors[t] = e.message();
                }
            });
        }
        for (auto &t : threads)
            t.join();
        QSet<int> all;
        for (int t = 0; t < kThreads; ++t) {
            QVERIFY2(errors[t].isEmpty(), qPrintable(errors[t]));
            QCOMPARE(numbers[t].size(), kEach);
            for (int n : numbers[t])
                all.insert(n);
        }
        // All 60 calls got the same number, and only one lançamento row was added.
        QCOMPARE(all.size(), 1);
        QCOMPARE(count("LANCAMENTO"), before + 1);
        // A request for a different installment, 600101/6, must get a number of its own and add a
        // second row.
        const int other = m_store->geraBoletoWeb(
            lan, items(1, m_store->recuperaPrcDivida("1", "6001", "5", kToday), {{600101, 6}}),
            kToday);
        QVERIFY(!all.contains(other));
        QCOMPARE(count("LANCAMENTO"), before + 2);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestStoreBoleto)
#include "tst_store_boleto.moc"
