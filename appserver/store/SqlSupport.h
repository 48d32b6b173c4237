#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <mutex>

#include "shared/common/Exceptions.h"

namespace tavo::server {

// How long a connection waits for another connection's write lock before giving up.
inline constexpr int kBusyTimeoutMs = 15000;

// The two databases a store lives in: a SQLite file (one machine) or a PostgreSQL
// database (several server nodes on one database).
enum class Dialect { SQLite, PostgreSQL };

// Where the store is: a SQLite file name, or postgresql://USER@HOST:PORT/DBNAME. The
// PostgreSQL password never comes in the address: libpq finds it (PGPASSFILE, ~/.pgpass)
// or setDatabasePasswordFile names a file that holds it.
struct StoreLocation
{
    Dialect dialect = Dialect::SQLite;
    QString file;                 // SQLite
    QString user, host, database; // PostgreSQL
    int port = 5432;

    // Parses `text`; throws tavo::Exception for a malformed address or one with a password.
    static StoreLocation parse(const QString &text);
    static bool isPostgreSql(const QString &text);
    // The address as it is shown in logs (never with a password).
    QString display() const;
};

// The password of every PostgreSQL connection from now on: the first line of `file`.
// Throws tavo::Exception when it cannot be read.
void setDatabasePasswordFile(const QString &file);

// The role that runs free queries on PostgreSQL: the store's user with "_leitura" after it,
// granted SELECT only (docs/deploy.md).
QString readOnlyRoleOf(const QString &user);

Dialect dialectOf(const QSqlDatabase &db);

// The join that makes its left table the outer loop: on SQLite "CROSS JOIN" (its planner,
// without statistics, would rather walk every installment of the company than look the
// registration's few debts up first); on PostgreSQL a plain "JOIN", its planner has them.
QString drivingJoin(const QSqlDatabase &db);

// A connection of its own, open for the object's lifetime and removed from Qt's
// registry afterwards. Belongs to the thread that made it.
class ScopedConnection
{
public:
    // `location` as StoreLocation::parse reads it. `readOnly`: the SQLite file opened
    // read-only, or on PostgreSQL the read-only role.
    ScopedConnection(const QString &prefix, const QString &location, bool readOnly = false);
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection &) = delete;
    ScopedConnection &operator=(const ScopedConnection &) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// Opens a new named connection to the store (SQLite with the busy time-out set).
// `readOnly` as for ScopedConnection. Throws tavo::Exception when it cannot be opened.
QSqlDatabase openConnection(const QString &name, const QString &location, bool readOnly = false);
// A process-wide unique connection name (Qt SQL names connections globally).
QString uniqueConnectionName(const QString &prefix);

// Prepares `sql` on `db`; throws tavo::Exception with the driver's message on failure.
QSqlQuery prepareQuery(const QSqlDatabase &db, const QString &sql);
// Binds the values positionally and executes; throws on failure.
void execPrepared(QSqlQuery &query, const QVariantList &values = {});
// Executes one statement without parameters; throws on failure.
void execSql(const QSqlDatabase &db, const QString &sql);

// A write the database refused because another transaction got there first (PostgreSQL:
// a unique key taken meanwhile, a serialization failure, a deadlock). The whole
// transaction may be tried again and will see the other one's work.
class WriteConflict : public Exception
{
public:
    using Exception::Exception;
};

// BEGIN IMMEDIATE ... COMMIT on SQLite, rolled back unless commit() is reached. IMMEDIATE
// takes the write lock up front, so concurrent writers queue on the busy time-out instead
// of failing when a read transaction tries to become a write transaction. On PostgreSQL a
// REPEATABLE READ transaction: several nodes write at once, each on one snapshot, and a
// row another one changed meanwhile or a constraint decides between them (WriteConflict).
//
// On SQLite the writers of this process also queue on a lock of the process first: a
// writer that finds the file locked sleeps in SQLite's busy handler, in steps of up to
// 100 ms and with no order among the sleepers, which under many desks left some writers
// waiting seconds while others came and went; the lock hands over at once, and the busy
// time-out still bounds the wait.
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
    std::unique_lock<std::recursive_timed_mutex> m_turn; // SQLite: this process's writers
    bool m_open = false;
};

} // namespace tavo::server
