/*
 * Runs one prepared statement directly on the SQLite handle that sits under a Qt connection. It
 * binds parameters, steps through rows and reads columns straight from SQLite without any per-row
 * copies. The caller gets the handle from handleOf, prepares a statement in the constructor, binds
 * values, and then calls next() before reading each row's columns. The statement is finalized on
 * destruction, and every failure throws with SQLite's own error message.
 */
#include "store/SqliteRows.h"

#include "shared/common/Exceptions.h"

#include <QSqlDriver>
#include <cstring>
#include <sqlite3.h>

namespace tavo::server {

sqlite3 *SqliteRows::handleOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Qt's driver returns the handle wrapped in a QVariant; the type-name check rejects other
    // drivers, whose handles are of other types.
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

SqliteRows::SqliteRows(sqlite3 *db, const char *sql) : m_db(db)
{
    if (sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        fail(sql);
}

SqliteRows::~SqliteRows()
{
    sqlite3_finalize(m_stmt);
}

void SqliteRows::fail(const char *what) const
{
    throw Exception(
        QStringLiteral("Erro no banco de dados (%1): %2")
            .arg(QString::fromUtf8(what).left(60), QString::fromUtf8(sqlite3_errmsg(m_db))));
}

void SqliteRows::bind(int parameter, qint64 value)
{
    if (sqlite3_bind_int64(m_stmt, parameter, value) != SQLITE_OK)
        fail(sqlite3_sql(m_stmt));
}

void SqliteRows::bind(int parameter, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, because the utf8 buffer is freed when this
    // function returns.
    if (sqlite3_bind_text(m_stmt, parameter, utf8.constData(), int(utf8.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
        fail(sqlite3_sql(m_stmt));
}

bool SqliteRows::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other step result, such as busy or a constraint error, throws; fail never returns.
    fail(sqlite3_sql(m_stmt));
}

bool SqliteRows::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 SqliteRows::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double SqliteRows::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString SqliteRows::text(int column) const
{
    const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!utf8)
        return QString();
    // sqlite3_column_bytes is called after sqlite3_column_text, so it gives the byte count of the
    // UTF-8 text just read.
    return QString::fromUtf8(utf8, sqlite3_column_bytes(m_stmt, column));
}

QByteArrayView SqliteRows::bytes(int column) const
{
    const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return utf8 ? QByteArrayView(utf8, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

QVariant SqliteRows::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(integer(column)));
    case SQLITE_FLOAT:
        return QVariant(real(column));
    case SQLITE_NULL:
        // A null QVariant typed as QString, the form Qt's SQLite driver gives for NULL; blobs fall
        // through to text.
        return QVariant(QMetaType::fromType<QString>());
    default:
        return QVariant(text(column));
    }
}

} // namespace tavo::server
