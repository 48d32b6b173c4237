#include "store/Store.h"

#include "shared/common/Exceptions.h"
#include "store/DemoData.h"
#include "store/MunicipalHolidays.h"
#include "store/Schema.h"
#include "store/SqlSupport.h"

#include <QSqlQuery>

namespace tavo::server {

namespace {

int userVersion(const QSqlDatabase &db)
{
    QSqlQuery query = prepareQuery(db, QStringLiteral("PRAGMA user_version"));
    execPrepared(query);
    return query.next() ? query.value(0).toInt() : 0;
}

} // namespace

void Store::initialize(const QString &dbFile)
{
    ScopedConnection connection(QStringLiteral("tavo-store-init"), dbFile);
    const QSqlDatabase db = connection.db();
    // WAL lets sessions read while a boleto is being written; it stays set in the file.
    execSql(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    WriteTransaction transaction(db);
    int version = userVersion(db);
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
    transaction.commit();
}

Store::Store(const QString &dbFile)
    : m_file(dbFile),
      m_main(std::make_unique<ScopedConnection>(QStringLiteral("tavo-store"), dbFile))
{
    execSql(db(), QStringLiteral("PRAGMA foreign_keys=ON"));
    execSql(db(), QStringLiteral("PRAGMA synchronous=NORMAL")); // durable enough under WAL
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
