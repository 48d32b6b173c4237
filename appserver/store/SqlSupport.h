#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace tavo::server {

// How long a connection waits for another connection's write lock before giving up.
inline constexpr int kBusyTimeoutMs = 15000;

// A connection of its own, open for the object's lifetime and removed from Qt's
// registry afterwards. Belongs to the thread that made it.
class ScopedConnection
{
public:
    ScopedConnection(const QString &prefix, const QString &dbFile, bool readOnly = false);
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection &) = delete;
    ScopedConnection &operator=(const ScopedConnection &) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// Opens a new named connection to the SQLite file with the busy time-out set.
// `readOnly` opens the file read-only. Throws tavo::Exception when it cannot be opened.
QSqlDatabase openConnection(const QString &name, const QString &dbFile, bool readOnly = false);
// A process-wide unique connection name (Qt SQL names connections globally).
QString uniqueConnectionName(const QString &prefix);

// Prepares `sql` on `db`; throws tavo::Exception with the driver's message on failure.
QSqlQuery prepareQuery(const QSqlDatabase &db, const QString &sql);
// Binds the values positionally and executes; throws on failure.
void execPrepared(QSqlQuery &query, const QVariantList &values = {});
// Executes one statement without parameters; throws on failure.
void execSql(const QSqlDatabase &db, const QString &sql);

// BEGIN IMMEDIATE ... COMMIT, rolled back unless commit() is reached. IMMEDIATE takes
// the write lock up front, so concurrent writers queue on the busy time-out instead of
// failing when a read transaction tries to become a write transaction.
class WriteTransaction
{
public:
    explicit WriteTransaction(const QSqlDatabase &db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    void commit();

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

} // namespace tavo::server
