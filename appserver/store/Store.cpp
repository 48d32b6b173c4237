#include "store/Store.h"

#include "shared/common/Exceptions.h"
#include "store/DemoData.h"
#include "store/MunicipalHolidays.h"
#include "store/Schema.h"
#include "store/SqlSupport.h"

#include <QSqlQuery>

namespace tavo::server {

namespace {

// Any number of its own, the same on every node: the nodes that start together on one
// PostgreSQL database create or upgrade its schema one after another.
constexpr int kSchemaLockKey = 0x7A5C0DE;

// Lets the read-only role of free queries read every table and view, and nothing else.
void grantReadOnlyRole(const QSqlDatabase &db, const QString &location)
{
    const QString role = readOnlyRoleOf(StoreLocation::parse(location).user);
    QSqlQuery exists = prepareQuery(db, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"));
    execPrepared(exists, {role});
    if (!exists.next())
        return; // free queries say so when they are asked for
    exists.finish();
    execSql(db, QStringLiteral("GRANT USAGE ON SCHEMA public TO \"%1\"").arg(role));
    execSql(db, QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO \"%1\"").arg(role));
}

} // namespace

void Store::initialize(const QString &dbFile)
{
    ScopedConnection connection(QStringLiteral("tavo-store-init"), dbFile);
    const QSqlDatabase db = connection.db();
    const bool postgres = dialectOf(db) == Dialect::PostgreSQL;
    // WAL lets sessions read while a boleto is being written; it stays set in the file.
    if (!postgres)
        execSql(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    WriteTransaction transaction(db);
    if (postgres)
        execSql(db, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaLockKey));
    int version = storedSchemaVersion(db);
    if (version > kSchemaVersion)
        throw Exception(QStringLiteral("O banco de dados %1 tem a versão de esquema %2, mais nova "
                                       "que a versão %3 deste servidor.")
                            .arg(dbFile)
                            .arg(version)
                            .arg(kSchemaVersion));
    const bool created = version == 0;
    if (created) {
        createSchema(db);
        fillDemoData(db);
        version = 1;
    }
    upgradeSchema(db, version);
    if (created)
        fillDemoSlipSettings(db);
    ensureMunicipalHolidays(db);
    if (postgres)
        grantReadOnlyRole(db, dbFile);
    transaction.commit();
}

Store::Store(const QString &dbFile)
    : m_file(dbFile),
      m_main(std::make_unique<ScopedConnection>(QStringLiteral("tavo-store"), dbFile))
{
    if (dialectOf(db()) == Dialect::SQLite) {
        execSql(db(), QStringLiteral("PRAGMA foreign_keys=ON"));
        execSql(db(), QStringLiteral("PRAGMA synchronous=NORMAL")); // durable enough under WAL
    }
}

Store::~Store() = default;

QSqlDatabase Store::db() const
{
    return m_main->db();
}

const CorrectionIndex &Store::correctionIndex()
{
    if (m_index.isEmpty()) {
        QSqlQuery query =
            prepareQuery(db(), QStringLiteral("SELECT MES, VALOR FROM INDICE_CORRECAO"));
        execPrepared(query);
        while (query.next()) {
            const QString month = query.value(0).toString(); // yyyy-MM
            m_index.set(month.left(4).toInt(), month.mid(5, 2).toInt(), query.value(1).toDouble());
        }
    }
    return m_index;
}

} // namespace tavo::server
