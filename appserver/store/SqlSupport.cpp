#include "store/SqlSupport.h"

#include "shared/common/Exceptions.h"

#include <QSqlError>
#include <atomic>

namespace tavo::server {

namespace {

[[noreturn]] void throwSqlError(const QString &what, const QSqlError &error)
{
    throw Exception(QStringLiteral("Erro no banco de dados (%1): %2").arg(what, error.text()));
}

} // namespace

QString uniqueConnectionName(const QString &prefix)
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("%1-%2").arg(prefix).arg(++counter);
}

QSqlDatabase openConnection(const QString &name, const QString &dbFile, bool readOnly)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(dbFile);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throwSqlError(QStringLiteral("abrir %1").arg(dbFile), error);
    }
    return db;
}

ScopedConnection::ScopedConnection(const QString &prefix, const QString &dbFile, bool readOnly)
    : m_name(uniqueConnectionName(prefix))
{
    openConnection(m_name, dbFile, readOnly);
}

ScopedConnection::~ScopedConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlQuery prepareQuery(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throwSqlError(sql.left(60), query.lastError());
    return query;
}

void execPrepared(QSqlQuery &query, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (!query.exec())
        throwSqlError(query.lastQuery().left(60), query.lastError());
}

void execSql(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throwSqlError(sql.left(60), query.lastError());
}

WriteTransaction::WriteTransaction(const QSqlDatabase &db) : m_db(db)
{
    execSql(m_db, QStringLiteral("BEGIN IMMEDIATE"));
    m_open = true;
}

WriteTransaction::~WriteTransaction()
{
    if (m_open) {
        QSqlQuery rollback(m_db);
        rollback.exec(QStringLiteral("ROLLBACK"));
    }
}

void WriteTransaction::commit()
{
    execSql(m_db, QStringLiteral("COMMIT"));
    m_open = false;
}

} // namespace tavo::server
