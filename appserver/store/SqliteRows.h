#pragma once
// A statement run on SQLite's own handle beneath a Qt connection, its columns read as
// they come instead of through Qt's cache of QVariants (a copy and a UTF-16 conversion of
// every value): for the large reads on the desks' path.

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace tavo::server {

class SqliteRows
{
public:
    // The connection's SQLite handle; nullptr when `db` is not a SQLite connection.
    static sqlite3 *handleOf(const QSqlDatabase &db);

    // Throws tavo::Exception with SQLite's message when `sql` cannot be prepared.
    SqliteRows(sqlite3 *db, const char *sql);
    ~SqliteRows();
    SqliteRows(const SqliteRows &) = delete;
    SqliteRows &operator=(const SqliteRows &) = delete;

    // Parameters count from 1, as in SQL.
    void bind(int parameter, qint64 value);
    void bind(int parameter, const QString &value);

    // The next row; false after the last. Throws tavo::Exception on an error.
    bool next();

    bool isNull(int column) const;
    qint64 integer(int column) const; // 0 for null
    double real(int column) const;    // 0 for null
    QString text(int column) const;   // null QString for null
    // The column as UTF-8 text, valid until the next step; no data at all for null, where
    // an empty text has some.
    QByteArrayView bytes(int column) const;
    // As Qt's SQLite driver gives it: qlonglong, double or QString, or null.
    QVariant value(int column) const;

private:
    [[noreturn]] void fail(const char *what) const;

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace tavo::server
