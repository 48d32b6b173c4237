/*
 * Opens named Qt SQL connections to either a SQLite file or a PostgreSQL address, and wraps
 * statement preparation and execution so that every failure becomes a thrown Exception.
 * Conflicting writes are thrown as WriteConflict instead. StoreLocation::parse turns the address
 * text into a location, and openConnection applies it, adding the password from
 * setDatabasePasswordFile and the shared busy time-out. WriteTransaction begins a REPEATABLE READ
 * transaction on PostgreSQL. On SQLite it first takes a process-wide writer lock and then runs
 * BEGIN IMMEDIATE; the lock is held until commit or destruction.
 */
#include "store/SqlSupport.h"

#include "shared/common/Exceptions.h"

#include <QFile>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <atomic>

namespace tavo::server {

namespace {

// SQLSTATEs of a write another transaction got to first: unique_violation,
// serialization_failure, deadlock_detected.
bool isConflict(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == u"23505" || code == u"40001" || code == u"40P01";
}

// Conflicts are thrown as WriteConflict, so a caller can tell them apart and retry the whole
// transaction; every other driver error is a plain Exception.
[[noreturn]] void throwSqlError(const QString &what, const QSqlError &error)
{
    const QString message =
        QStringLiteral("Erro no banco de dados (%1): %2").arg(what, error.text());
    if (isConflict(error))
        throw WriteConflict(message);
    throw Exception(message);
}

// Guards the password, which one thread sets and any thread reads while opening a connection.
QMutex passwordMutex;
QString databasePassword; // from --db-password-file; empty: libpq looks for it

QString configuredPassword()
{
    QMutexLocker lock(&passwordMutex);
    return databasePassword;
}

} // namespace

bool StoreLocation::isPostgreSql(const QString &text)
{
    return text.startsWith(QLatin1String("postgresql://")) ||
           text.startsWith(QLatin1String("postgres://"));
}

StoreLocation StoreLocation::parse(const QString &text)
{
    StoreLocation location;
    // Text without a postgres scheme is taken verbatim as a SQLite file name, with no further
    // checks.
    if (!isPostgreSql(text)) {
        location.file = text;
        return location;
    }
    const QUrl url(text, QUrl::StrictMode);
    const auto bad = [&](const QString &why) {
        return Exception(QStringLiteral("Endereço de banco PostgreSQL inválido (%1): %2")
                             .arg(why, url.toDisplayString(QUrl::RemovePassword)));
    };
    if (!url.isValid())
        throw bad(QStringLiteral("esperado postgresql://USUÁRIO@MÁQUINA:PORTA/BANCO"));
    if (!url.password().isEmpty())
        throw bad(QStringLiteral("a senha não vai no endereço; use PGPASSFILE, ~/.pgpass ou "
                                 "--db-password-file"));
    location.dialect = Dialect::PostgreSQL;
    location.user = url.userName();
    location.host = url.host();
    location.port = url.port(5432);
    // mid(1) drops the path's leading slash, and a remaining slash (as in "/a/b") is rejected
    // below.
    location.database = url.path().mid(1);
    if (location.user.isEmpty() || location.host.isEmpty() || location.database.isEmpty() ||
        location.database.contains(QLatin1Char('/')))
        throw bad(QStringLiteral("esperado postgresql://USUÁRIO@MÁQUINA:PORTA/BANCO"));
    return location;
}

QString StoreLocation::display() const
{
    if (dialect == Dialect::SQLite)
        return file;
    // The chained arg calls fill the lowest remaining markers in turn: first user and host, then
    // port, then database.
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}

void setDatabasePasswordFile(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível ler a senha do banco em \"%1\": %2")
                            .arg(file, f.errorString()));
    const QString password =
        QString::fromUtf8(f.readLine()).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    QMutexLocker lock(&passwordMutex);
    databasePassword = password;
}

QString readOnlyRoleOf(const QString &user)
{
    return user + QStringLiteral("_leitura");
}

Dialect dialectOf(const QSqlDatabase &db)
{
    return db.driverName() == u"QPSQL" ? Dialect::PostgreSQL : Dialect::SQLite;
}

QString drivingJoin(const QSqlDatabase &db)
{
    return dialectOf(db) == Dialect::SQLite ? QStringLiteral("CROSS JOIN") : QStringLiteral("JOIN");
}

QString uniqueConnectionName(const QString &prefix)
{
    // Atomic, so threads opening connections at once never share a number; pre-increment makes the
    // first name "prefix-1".
    static std::atomic<quint64> counter{0};
    return QStringLiteral("%1-%2").arg(prefix).arg(++counter);
}

QSqlDatabase openConnection(const QString &name, const QString &text, bool readOnly)
{
    const StoreLocation location = StoreLocation::parse(text);
    QSqlDatabase db;
    if (location.dialect == Dialect::PostgreSQL) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(location.host);
        db.setPort(location.port);
        db.setDatabaseName(location.database);
        // A read-only connection logs in as the user's "_leitura" role instead of the user.
        db.setUserName(readOnly ? readOnlyRoleOf(location.user) : location.user);
        if (const QString password = configuredPassword(); !password.isEmpty())
            db.setPassword(password);
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=tavo-server"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(location.file);
        // The busy time-out makes SQLite wait up to kBusyTimeoutMs for another connection's lock
        // before it reports busy.
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs);
        if (readOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        db.setConnectOptions(options);
    }
    if (!db.isValid()) {
        // The handle is emptied before removeDatabase so that no copy of the connection is still
        // in use when it is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw Exception(QStringLiteral("O driver de banco de dados para %1 não está instalado "
                                       "(PostgreSQL: pacote libqt6sql6-psql).")
                            .arg(location.display()));
    }
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throwSqlError(QStringLiteral("abrir %1").arg(location.display()), error);
    }
    if (location.dialect == Dialect::PostgreSQL) {
        // Gives PostgreSQL lock waits the same bound as the SQLite busy time-out.
        execSql(db, QStringLiteral("SET lock_timeout = %1").arg(kBusyTimeoutMs));
    }
    return db;
}

ScopedConnection::ScopedConnection(const QString &prefix, const QString &location, bool readOnly)
    : m_name(uniqueConnectionName(prefix))
{
    // The returned handle is not kept: the connection stays registered under m_name, and db()
    // looks it up again.
    openConnection(m_name, location, readOnly);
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
    // Forward-only lets the driver hand rows over one at a time instead of caching them all.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throwSqlError(sql.left(60), query.lastError());
    return query;
}

void execPrepared(QSqlQuery &query, const QVariantList &values)
{
    // Qt positions count from 0, so values[0] fills the first placeholder.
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

namespace {

// One lock covers every SQLite file in the process.
std::recursive_timed_mutex sqliteWriters; // recursive: one thread may write two files

} // namespace

WriteTransaction::WriteTransaction(const QSqlDatabase &db) : m_db(db)
{
    if (dialectOf(db) == Dialect::PostgreSQL) {
        execSql(m_db, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"));
    } else {
        // The lock is taken with a time limit. If it is still held after kBusyTimeoutMs, a plain
        // Exception is thrown rather than WriteConflict. If BEGIN then throws, m_turn is destroyed
        // with the constructed members and releases the lock.
        m_turn = std::unique_lock(sqliteWriters, std::defer_lock);
        if (!m_turn.try_lock_for(std::chrono::milliseconds(kBusyTimeoutMs)))
            throw Exception(QStringLiteral("Erro no banco de dados (BEGIN IMMEDIATE): o banco "
                                           "ficou ocupado por outra gravação além do tempo "
                                           "de espera"));
        execSql(m_db, QStringLiteral("BEGIN IMMEDIATE"));
    }
    m_open = true;
}

WriteTransaction::~WriteTransaction()
{
    // Still open means commit was never reached or COMMIT failed. Its result is ignored because a
    // destructor must not throw. The rollback runs before m_turn releases the process lock, as
    // members are destroyed after this body.
    if (m_open) {
        QSqlQuery rollback(m_db);
        rollback.exec(QStringLiteral("ROLLBACK"));
    }
}

void WriteTransaction::commit()
{
    execSql(m_db, QStringLiteral("COMMIT"));
    // m_open is cleared only after COMMIT succeeds; if COMMIT throws, the destructor still rolls
    // back.
    m_open = false;
    // On PostgreSQL m_turn never owned the lock, so there is nothing to release.
    if (m_turn.owns_lock())
        m_turn.unlock();
}

} // namespace tavo::server
