#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace tavo::test {

// Where a test keeps its store: a SQLite file, or, when the tests run against PostgreSQL
// (TAVO_TEST_STORE=postgresql, the second CTest pass), a fresh database in the tests' own
// PostgreSQL (postgres_fixture.sh, whose folder TAVO_TEST_PG_STATE names), dropped when
// this object goes.
class TestDatabase
{
public:
    TestDatabase() = default;
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    static bool onPostgreSql();

    // A new empty store: `sqliteFile` itself on SQLite, else the address of a new database.
    // Empty, with a warning that says why, when the database cannot be made.
    QString create(const QString &sqliteFile);

private:
    QStringList m_databases; // created here, dropped at the end
};

// Opens a Qt SQL connection named `name` to a test's store (a SQLite file or a postgresql://
// address, its password from PGPASSFILE), for a test to look at what the server stored.
// Check isOpen(); remove it with QSqlDatabase::removeDatabase when done.
QSqlDatabase openTestStore(const QString &name, const QString &location);

} // namespace tavo::test
