// Free queries (_Consultas) on a connection of their own that the database keeps
// read-only: the file is opened read-only, PRAGMA query_only forbids even temporary
// tables, and an authorizer refuses what those two let through (ATTACH, DETACH, pragmas
// that set something, and transactions, which would pin an old snapshot of the file).
#include "shared/common/Exceptions.h"
#include "store/PostgresQuery.h"
#include "store/QueryResult.h"
#include "store/SqlSupport.h"
#include "store/Store.h"

#include <QSqlDriver>
#include <sqlite3.h>

#include <cstring>
#include <memory>

namespace tavo::server {

namespace {

// Pragmas that only report something, even when given an argument (a table's name).
bool isReportingPragma(const char *name)
{
    static const char *const reporting[] = {"table_info", "table_xinfo", "index_list",
                                            "index_info", "index_xinfo", "foreign_key_list"};
    for (const char *r : reporting)
        if (sqlite3_stricmp(name, r) == 0)
            return true;
    return false;
}

int readOnlyAuthorizer(void *, int action, const char *arg1, const char *arg2, const char *,
                       const char *)
{
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return SQLITE_DENY;
    case SQLITE_PRAGMA:
        return arg2 == nullptr || isReportingPragma(arg1) ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_OK;
    }
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        throw Exception(QStringLiteral("Consultas livres exigem o banco de dados SQLite."));
    return *static_cast<sqlite3 *const *>(handle.constData());
}

[[noreturn]] void throwQueryError(sqlite3 *db, int rc)
{
    const QString detail = QString::fromUtf8(sqlite3_errmsg(db));
    const int primary = rc & 0xff;
    if (primary == SQLITE_READONLY || primary == SQLITE_AUTH)
        throw Exception(QStringLiteral("Consulta recusada: esta função só executa consultas de "
                                       "leitura e não altera o banco de dados (%1).")
                            .arg(detail));
    throw Exception(QStringLiteral("Erro na consulta: %1").arg(detail));
}

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

Statement prepareOne(sqlite3 *db, const char *sql, const char *end, const char **tail)
{
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, int(end - sql), &stmt, tail);
    Statement statement(stmt, &sqlite3_finalize);
    if (rc != SQLITE_OK)
        throwQueryError(db, rc);
    return statement;
}

// Whether anything but blanks and comments follows the first statement.
bool hasMoreStatements(sqlite3 *db, const char *tail, const char *end)
{
    while (tail < end) {
        sqlite3_stmt *next = nullptr;
        const char *after = nullptr;
        const int rc = sqlite3_prepare_v2(db, tail, int(end - tail), &next, &after);
        Statement guard(next, &sqlite3_finalize);
        if (rc != SQLITE_OK || next != nullptr)
            return true;
        if (after == tail)
            return false;
        tail = after;
    }
    return false;
}

QVariant columnValue(sqlite3_stmt *stmt, int c)
{
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, c));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, c)));
    }
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(stmt, c));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(stmt, c)));
    }
    default:
        return QVariant();
    }
}

} // namespace

QSqlDatabase Store::readOnlyConnection()
{
    if (!m_readOnly) {
        auto connection =
            std::make_unique<ScopedConnection>(QStringLiteral("tavo-store-ro"), m_file, true);
        if (dialectOf(connection->db()) == Dialect::SQLite) {
            execSql(connection->db(), QStringLiteral("PRAGMA query_only=ON"));
            sqlite3_set_authorizer(sqliteHandle(connection->db()), readOnlyAuthorizer, nullptr);
        }
        m_readOnly = std::move(connection);
    }
    return m_readOnly->db();
}

DataPacket Store::consultas(const QString &sql)
{
    if (dialectOf(db()) == Dialect::PostgreSQL)
        return runPostgresQuery(readOnlyConnection(), sql, PostgresQueryLimits{});
    sqlite3 *db = sqliteHandle(readOnlyConnection());
    const QByteArray text = sql.toUtf8();
    const char *end = text.constData() + text.size();
    const char *tail = nullptr;
    Statement statement = prepareOne(db, text.constData(), end, &tail);
    if (!statement)
        throw Exception(QStringLiteral("Consulta vazia: nenhuma instrução SQL foi informada."));
    if (hasMoreStatements(db, tail, end))
        throw Exception(QStringLiteral("Consulta recusada: informe uma única instrução SQL."));

    sqlite3_stmt *stmt = statement.get();
    const int columnCount = sqlite3_column_count(stmt);
    std::vector<RawColumn> columns(static_cast<size_t>(columnCount));
    for (int c = 0; c < columnCount; ++c) {
        columns[c].name = QString::fromUtf8(sqlite3_column_name(stmt, c));
        columns[c].declaredType = QString::fromUtf8(sqlite3_column_decltype(stmt, c));
    }
    int rows = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < columnCount; ++c)
            columns[c].values.push_back(columnValue(stmt, c));
        ++rows;
    }
    if (rc != SQLITE_DONE)
        throwQueryError(db, rc);
    return packetFromResult(columns, rows);
}

} // namespace tavo::server
