// Free queries on PostgreSQL through libpq itself, on the handle of the Qt connection: Qt's
// driver sends a statement's text as it is, several statements included, and reads the
// whole result before answering, where a free query must be one statement read row by row.
#include "store/PostgresQuery.h"

#include "shared/common/Exceptions.h"
#include "store/QueryResult.h"
#include "store/SqlSupport.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <cerrno>
#include <cstring>
#include <libpq-fe.h>
#include <memory>
#include <poll.h>

namespace tavo::server {

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

PGconn *pgHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    // Qt registers the handle under the struct's own name.
    if (!handle.isValid() || (std::strcmp(handle.typeName(), "PGconn*") != 0 &&
                              std::strcmp(handle.typeName(), "pg_conn*") != 0))
        throw Exception(QStringLiteral("Consulta: conexão PostgreSQL indisponível."));
    return *static_cast<PGconn *const *>(handle.constData());
}

// Built-in type OIDs (pg_type.h).
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kFloat4 = 700,
    kFloat8 = 701,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
};

QString declaredType(Oid type)
{
    switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
        return QStringLiteral("INTEGER");
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return QStringLiteral("REAL");
    case kBool:
        return QStringLiteral("BOOLEAN");
    case kBytea:
        return QStringLiteral("BLOB");
    case kDate:
        return QStringLiteral("DATE");
    case kTimestamp:
    case kTimestampTz:
        return QStringLiteral("DATETIME");
    case kText:
    case kBpchar:
    case kVarchar:
        return QStringLiteral("TEXT");
    default:
        return {}; // judged by its values (text)
    }
}

QVariant cellValue(const PGresult *r, int c, Oid type)
{
    if (PQgetisnull(r, 0, c))
        return {};
    const char *text = PQgetvalue(r, 0, c);
    const int length = PQgetlength(r, 0, c);
    switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
        return QVariant(qint64(QByteArray(text, length).toLongLong()));
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return QVariant(QByteArray(text, length).toDouble());
    case kBool:
        return QVariant(qint64(text[0] == 't' ? 1 : 0));
    case kBytea: {
        size_t size = 0;
        unsigned char *bytes =
            PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        const QByteArray value(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return value;
    }
    case kTimestamp: // 2026-03-10 12:00:00[.fff]: the packet's text of a date-time
        return QString::fromUtf8(text, length).replace(10, 1, QLatin1Char('T'));
    default:
        return QString::fromUtf8(text, length);
    }
}

[[noreturn]] void refuseError(const PGresult *r, int timeoutMs = 0)
{
    const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const QString detail = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
    const QByteArray code = state ? QByteArray(state) : QByteArray();
    if (code == "57014" && timeoutMs > 0)
        throw Exception(QStringLiteral("Consulta recusada: passou do tempo máximo de %1 s e foi "
                                       "interrompida.")
                            .arg(timeoutMs / 1000.0));
    if (code == "57014")
        throw Exception(QStringLiteral("Consulta recusada: passou do tempo máximo e foi "
                                       "interrompida (%1).")
                            .arg(detail));
    if (code == "25006" || code == "42501")
        throw Exception(QStringLiteral("Consulta recusada: esta função só executa consultas de "
                                       "leitura e não altera o banco de dados (%1).")
                            .arg(detail));
    if (code == "42601" && detail.contains(QLatin1String("multiple commands")))
        throw Exception(QStringLiteral("Consulta recusada: informe uma única instrução SQL."));
    throw Exception(QStringLiteral("Erro na consulta: %1").arg(detail));
}

void command(PGconn *conn, const char *sql)
{
    Result r(PQexec(conn, sql), &PQclear);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        refuseError(r.get());
}

// Stops the query on the server and reads what is left, so the connection is idle again.
void abandon(PGconn *conn)
{
    if (PGcancel *cancel = PQgetCancel(conn)) {
        char buffer[256];
        PQcancel(cancel, buffer, sizeof buffer);
        PQfreeCancel(cancel);
    }
    while (PGresult *r = PQgetResult(conn))
        PQclear(r);
}

// Asks the query's client whether it is still there, at most every 20 ms (the question
// costs a system call).
class ClientWatch
{
public:
    explicit ClientWatch(const std::function<bool()> &cancelled) : m_cancelled(cancelled)
    {
        m_since.start();
    }
    bool gone()
    {
        if (!m_cancelled || m_since.elapsed() < 20)
            return false;
        m_since.restart();
        return m_cancelled();
    }

private:
    const std::function<bool()> &m_cancelled;
    QElapsedTimer m_since;
};

// The next result of the running statement. While the database works on it the client is
// watched; one that has left gets its statement cancelled on the server at once.
PGresult *nextResult(PGconn *conn, ClientWatch &client)
{
    for (;;) {
        if (client.gone()) {
            abandon(conn);
            throw Exception(QStringLiteral("Consulta interrompida: o cliente desconectou."));
        }
        if (!PQisBusy(conn))
            break;
        pollfd socket{PQsocket(conn), POLLIN, 0};
        const int ready = ::poll(&socket, 1, 20);
        // On a broken connection PQgetResult answers the error without waiting.
        if ((ready < 0 && errno != EINTR) || (ready > 0 && !PQconsumeInput(conn)))
            break;
    }
    return PQgetResult(conn);
}

// Ends the read-only transaction on every way out.
class ReadOnlyTransaction
{
public:
    ReadOnlyTransaction(PGconn *conn, int timeoutMs) : m_conn(conn)
    {
        command(conn, "BEGIN TRANSACTION READ ONLY");
        command(conn, QByteArray("SET LOCAL statement_timeout = ")
                          .append(QByteArray::number(qMax(1, timeoutMs)))
                          .constData());
    }
    ~ReadOnlyTransaction() { PQclear(PQexec(m_conn, "ROLLBACK")); }
    ReadOnlyTransaction(const ReadOnlyTransaction &) = delete;
    ReadOnlyTransaction &operator=(const ReadOnlyTransaction &) = delete;

private:
    PGconn *m_conn;
};

} // namespace

DataPacket runPostgresQuery(const QSqlDatabase &db, const QString &sql, const QueryLimits &limits)
{
    if (sql.trimmed().isEmpty())
        throw Exception(QStringLiteral("Consulta vazia: nenhuma instrução SQL foi informada."));
    PGconn *conn = pgHandle(db);
    ReadOnlyTransaction transaction(conn, limits.timeoutMs);
    if (!PQsendQueryParams(conn, sql.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr,
                           0) ||
        !PQsetSingleRowMode(conn))
        throw Exception(
            QStringLiteral("Erro na consulta: %1").arg(QString::fromUtf8(PQerrorMessage(conn))));

    std::vector<RawColumn> columns;
    std::vector<Oid> types;
    int rows = 0;
    qint64 bytes = 0;
    ClientWatch client(limits.cancelled);
    while (PGresult *raw = nextResult(conn, client)) {
        Result r(raw, &PQclear);
        const ExecStatusType status = PQresultStatus(r.get());
        if (status == PGRES_FATAL_ERROR) {
            while (PGresult *rest = PQgetResult(conn))
                PQclear(rest);
            refuseError(r.get(), limits.timeoutMs);
        }
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
            abandon(conn);
            throw Exception(QStringLiteral("Consulta recusada: só consultas que devolvem linhas "
                                           "são aceitas."));
        }
        if (columns.empty() && PQnfields(r.get()) > 0) {
            columns.resize(size_t(PQnfields(r.get())));
            for (int c = 0; c < PQnfields(r.get()); ++c) {
                types.push_back(PQftype(r.get(), c));
                columns[c].name = QString::fromUtf8(PQfname(r.get(), c));
                columns[c].declaredType = declaredType(types.back());
            }
        }
        if (status != PGRES_SINGLE_TUPLE)
            continue;
        if (rows >= limits.maxRows) {
            abandon(conn);
            throw Exception(QStringLiteral("Consulta recusada: o resultado passa de %1 linhas; "
                                           "restrinja a consulta.")
                                .arg(limits.maxRows));
        }
        for (int c = 0; c < int(columns.size()); ++c) {
            bytes += PQgetisnull(r.get(), 0, c) ? 0 : qMax(8, PQgetlength(r.get(), 0, c));
            columns[c].values.push_back(cellValue(r.get(), c, types[c]));
        }
        if (bytes > limits.maxBytes) {
            abandon(conn);
            throw Exception(QStringLiteral("Consulta recusada: o resultado passa de %1 MiB; "
                                           "restrinja a consulta.")
                                .arg(limits.maxBytes / (1024.0 * 1024.0)));
        }
        ++rows;
    }
    return packetFromResult(columns, rows);
}

} // namespace tavo::server
