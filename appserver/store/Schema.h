#pragma once

#include <QSqlDatabase>

namespace tavo::server {

// Kept in PRAGMA user_version on SQLite and in the one row of VERSAO_ESQUEMA on
// PostgreSQL; a database with 0 there has no schema yet. A store of an older version is
// upgraded in place, one step at a time (upgradeSchema), whichever database it is in.
inline constexpr int kSchemaVersion = 4;

// Boletos get debt numbers from this one on, clear of the demo debts' own codes.
inline constexpr int kFirstBoletoNumber = 900001;

// Creates the tables, indexes and views of the first version (1), the base every store
// starts from; upgradeSchema then takes it to kSchemaVersion. Runs inside the caller's
// transaction.
void createSchema(const QSqlDatabase &db);

// The store's schema version as kept in the database; 0 when it has no schema yet.
int storedSchemaVersion(const QSqlDatabase &db);
void setStoredSchemaVersion(const QSqlDatabase &db, int version);

// Runs one statement of the schema, written in SQLite's words, in the connection's own
// dialect: on PostgreSQL REAL is DOUBLE PRECISION, DATETIME TIMESTAMP and BLOB BYTEA.
void execSchemaSql(const QSqlDatabase &db, const QString &sql);

// Applies the steps from version `from` up to kSchemaVersion, each once, inside the
// caller's transaction. Throws tavo::Exception when a step fails.
void upgradeSchema(const QSqlDatabase &db, int from);

} // namespace tavo::server
