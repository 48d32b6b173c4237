// Free queries (_Consultas) on a connection of their own that the database keeps
// read-only: the file is opened read-only, PRAGMA query_only forbids even temporary
// tables, and an authorizer refuses what those two let through (ATTACH, DETACH, pragmas
// that set something, transactions, which would pin an old snapshot of the file, and any
// function not on a list of plain ones). A progress handler stops a query that runs past
// its time or whose client has gone; the result is counted as it is read.
#include "shared/common/Exceptions.h"
#include "store/PostgresQuery.h"
#include "store/QueryResult.h"
#include "store/SqlSupport.h"
#include "store/Store.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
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

// Functions a free query may call: SQL's own, text, numbers, dates and window functions.
// Anything else (fts3_tokenizer answers a native pointer; zeroblob and randomblob build
// values of any size on request; load_extension) is refused when the query is prepared.
bool isAllowedFunction(const char *name)
{
    static const char *const allowed[] = {
        "abs",          "avg",          "char",         "coalesce",
        "count",        "current_date", "current_time", "current_timestamp",
        "date",         "datetime",     "glob",         "group_concat",
        "hex",          "ifnull",       "iif",          "instr",
        "julianday",    "length",       "like",         "likelihood",
        "likely",       "lower",        "ltrim",        "max",
        "min",          "nullif",       "printf",       "format",
        "quote",        "replace",      "round",        "rtrim",
        "sign",         "strftime",     "substr",       "substring",
        "sum",          "time",         "total",        "trim",
        "typeof",       "unicode",      "unixepoch",    "unlikely",
        "upper",        "row_number",   "rank",         "dense_rank",
        "percent_rank", "cume_dist",    "ntile",        "lag",
        "lead",         "first_value",  "last_value",   "nth_value",
        "ceil",         "ceiling",      "floor",        "trunc",
        "mod",          "power",        "pow",          "sqrt",
        "string_agg",   "concat",       "concat_ws",    "octet_length"};
    for (const char *a : allowed)
        if (sqlite3_stricmp(name, a) == 0)
            return true;
    return false;
}

int readOnlyAuthorizer(void *, int action, const char *arg1, const char *arg2, const char *,
                       const char *)
{
    switch (action) {
    case SQLITE_FUNCTION:
        return arg2 != nullptr && isAllowedFunction(arg2) ? SQLITE_OK : SQLITE_DENY;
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

// The query's clock and its client, looked at by SQLite every few thousand steps.
struct Watch
{
    QDeadlineTimer deadline;
    const std::function<bool()> *cancelled = nullptr;
    QElapsedTimer sinceAsked;
    bool timedOut = false;
    bool clientGone = false;

    static int progress(void *self)
    {
        auto *w = static_cast<Watch *>(self);
        if (w->deadline.hasExpired()) {
            w->timedOut = true;
            return 1;
        }
        // Asking whether the client is still there costs a system call: every 20 ms is
        // soon enough.
        if (w->cancelled && *w->cancelled && w->sinceAsked.elapsed() >= 20) {
            w->sinceAsked.restart();
            if ((*w->cancelled)()) {
                w->clientGone = true;
                return 1;
            }
        }
        return 0;
    }
};

// Installs the watch for one query and removes it on every way out.
class WatchGuard
{
public:
    WatchGuard(sqlite3 *db, Watch &watch) : m_db(db)
    {
        watch.sinceAsked.start();
        sqlite3_progress_handler(db, 1000, &Watch::progress, &watch);
    }
    ~WatchGuard() { sqlite3_progress_handler(m_db, 0, nullptr, nullptr); }
    WatchGuard(const WatchGuard &) = delete;
    WatchGuard &operator=(const WatchGuard &) = delete;

private:
    sqlite3 *m_db;
};

[[noreturn]] void throwQueryError(sqlite3 *db, int rc, const Watch *watch = nullptr,
                                  int timeoutMs = 0)
{
    const QString detail = QString::fromUtf8(sqlite3_errmsg(db));
    const int primary = rc & 0xff;
    if (watch && watch->timedOut)
        throw Exception(QStringLiteral("Consulta recusada: passou do tempo máximo de %1 s e foi "
                                       "interrompida.")
                            .arg(timeoutMs / 1000.0));
    if (watch && watch->clientGone)
        throw Exception(QStringLiteral("Consulta interrompida: o cliente desconectou."));
    if (primary == SQLITE_TOOBIG)
        throw Exception(QStringLiteral("Consulta recusada: um valor do resultado é grande "
                                       "demais (%1).")
                            .arg(detail));
    if (detail.contains(QLatin1String("not authorized to use function")))
        throw Exception(QStringLiteral("Consulta recusada: função não permitida em consultas "
                                       "livres (%1).")
                            .arg(detail));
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

// What a value costs in the answer, near enough: its bytes, or eight for a number.
qint64 valueBytes(sqlite3_stmt *stmt, int c)
{
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        return sqlite3_column_bytes(stmt, c);
    default:
        return 8;
    }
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

DataPacket Store::consultas(const QString &sql, const QueryLimits &limits)
{
    if (dialectOf(db()) == Dialect::PostgreSQL)
        return runPostgresQuery(readOnlyConnection(), sql, limits);
    sqlite3 *db = sqliteHandle(readOnlyConnection());
    // No single value (a group_concat, a printf with a width) may outgrow the whole answer.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH,
                  int(qBound<qint64>(1024, limits.maxBytes, qint64(INT_MAX))));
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
    Watch watch;
    watch.deadline.setRemainingTime(limits.timeoutMs);
    watch.cancelled = &limits.cancelled;
    int rows = 0;
    qint64 bytes = 0;
    int rc = SQLITE_ROW;
    {
        WatchGuard guard(db, watch);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (rows >= limits.maxRows)
                throw Exception(QStringLiteral("Consulta recusada: o resultado passa de %1 "
                                               "linhas; restrinja a consulta.")
                                    .arg(limits.maxRows));
            for (int c = 0; c < columnCount; ++c) {
                bytes += valueBytes(stmt, c);
                columns[c].values.push_back(columnValue(stmt, c));
            }
            if (bytes > limits.maxBytes)
                throw Exception(QStringLiteral("Consulta recusada: o resultado passa de %1 MiB; "
                                               "restrinja a consulta.")
                                    .arg(limits.maxBytes / (1024.0 * 1024.0)));
            ++rows;
        }
        if (rc != SQLITE_DONE)
            throwQueryError(db, rc, &watch, limits.timeoutMs);
    }
    // The statement ends its read transaction here, before the packet is built: no snapshot
    // stays pinned and checkpoints go on.
    statement.reset();
    return packetFromResult(columns, rows);
}

} // namespace tavo::server
