// A store made by the server at schema version 1 (fixtures/store_v1.sql, dumped from one)
// opens and is upgraded in place: its boletos keep what they printed, the ones that shared
// an installment are sorted into one live and the others superseded, and new requests
// follow the new rules on it.
#include "shared/catalog/BoletoRequestRecords.h"
#include "store/BoletoLayouts.h"
#include "store/Schema.h"
#include "store/Store.h"

#include "shared/common/Exceptions.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavo;
using namespace tavo::server;

namespace {

const QDate kToday(2026, 12, 12);

// Runs the dump's statements one by one (the version 1 dump has no trigger bodies, so each
// statement ends a line with a semicolon).
bool loadDump(const QString &dumpFile, const QString &dbFile)
{
    QFile dump(dumpFile);
    if (!dump.open(QIODevice::ReadOnly))
        return false;
    const QString name = QStringLiteral("fixture-loader");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbFile);
        ok = db.open();
        QString statement;
        for (const QString &line : QString::fromUtf8(dump.readAll()).split(u'\n')) {
            if (line.startsWith(QLatin1String("--")))
                continue;
            statement += line + u'\n';
            if (!line.trimmed().endsWith(u';'))
                continue;
            QSqlQuery q(db);
            if (ok && !q.exec(statement)) {
                qWarning("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
                ok = false;
            }
            statement.clear();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

class TestStoreMigration : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    static QVariantList row(Store &store, const QString &sql)
    {
        const DataPacket p = store.consultas(sql);
        QVariantList values;
        for (int c = 0; c < p.fieldCount() && p.rowCount() > 0; ++c)
            values << p.value(0, c);
        return values;
    }

private slots:
    void versionOneStoreIsUpgradedInPlace()
    {
        const QString file = m_dir.filePath(QStringLiteral("v1.db"));
        QVERIFY(loadDump(QStringLiteral(TAVO_FIXTURES "/store_v1.sql"), file));
        Store::initialize(file);
        Store store(file);
        QCOMPARE(row(store, QStringLiteral("PRAGMA user_version")).value(0).toInt(),
                 kSchemaVersion);

        // 900001 and 900002 were both live on installment 3 of debt 10012; the newer stays.
        const auto first = store.boletoRequest(QStringLiteral("1"), 900001);
        const auto second = store.boletoRequest(QStringLiteral("1"), 900002);
        const auto bank = store.boletoRequest(QStringLiteral("2"), 900003);
        QVERIFY(first && second && bank);
        QCOMPARE(first->supersededBy, 900002);
        QCOMPARE(first->supersededAt, QDateTime(QDate(2026, 12, 10), QTime(9, 20)));
        QCOMPARE(second->supersededBy, 0);
        QCOMPARE(bank->supersededBy, 0);
        // The kind each company had; the amounts each slip printed, now the stored ones.
        QCOMPARE(first->tipoGuia, kGuiaArrecadacao);
        QCOMPARE(bank->tipoGuia, kGuiaBanco);
        QCOMPARE(first->items.size(), 2);
        QCOMPARE(first->items[0].fine, 36.3);
        QCOMPARE(first->items[0].total, 225.08);
        QCOMPARE(second->items[0].original, 0.01);
        QCOMPARE(row(store, QStringLiteral("SELECT COUNT(*) FROM LANCAMENTO_ITEM WHERE VIVO = 1"))
                     .value(0)
                     .toInt(),
                 2);
        // Bank layout and Pix settings arrive empty: the companies keep their bank data, and
        // the boletos stored before carry no Pix code.
        const QList<BoletoCompany> companies = store.companies();
        QVERIFY(!companies.isEmpty());
        for (const BoletoCompany &c : companies) {
            QVERIFY(!c.bank.isEmpty());
            QVERIFY(c.wallet.isEmpty() && c.agreement.isEmpty() && c.pixKey.isEmpty());
        }
        QVERIFY(bank->pixBrCode.isEmpty());

        // A new request takes the installment from the live boleto and gets the next number.
        const DataPacket debts = store.recuperaPrcDivida(
            QStringLiteral("1"), QStringLiteral("1001"), QStringLiteral("5"), kToday);
        LancamentoRecord record;
        record.COD_EMP_LAN = 1;
        record.COD_CAD_LAN = QStringLiteral("1001");
        record.VENCI_LAN = kToday.addDays(1);
        const DataPacket lan = lancamentoPacket(record);
        DataPacket its(itensLayout());
        int source = 0;
        while (debts.value(source, debts.indexOf(u"DIVIDA")).toInt() != 10012 ||
               debts.value(source, debts.indexOf(u"PARCELA")).toInt() != 3)
            ++source;
        appendItem(its, itemFromDebtRow(1, debtRowOf(debts, source), QStringLiteral("5"),
                                        QDateTime(kToday, QTime(10, 0))));
        const int number = store.geraBoletoWeb(lan, its, kToday);
        QCOMPARE(number, 900004);
        QCOMPARE(store.boletoRequest(QStringLiteral("1"), 900002)->supersededBy, number);

        // Opening it again changes nothing.
        Store::initialize(file);
        QCOMPARE(row(store, QStringLiteral("SELECT COUNT(*) FROM LANCAMENTO")).value(0).toInt(), 4);
    }

    void newerStoreIsRefused()
    {
        const QString file = m_dir.filePath(QStringLiteral("newer.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "newer");
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion + 1));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("newer"));
        QString message;
        try {
            Store::initialize(file);
        } catch (const Exception &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(u"mais nova"), qPrintable(message));
    }
};

QTEST_GUILESS_MAIN(TestStoreMigration)
#include "tst_store_migration.moc"
