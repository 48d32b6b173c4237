#pragma once

#include <QSqlDatabase>

namespace tavo::server {

// Kept in PRAGMA user_version; a database with 0 there has no schema yet. A store of an
// older version is upgraded in place, one step at a time (upgradeSchema).
inline constexpr int kSchemaVersion = 4;

// Boletos get debt numbers from this one on, clear of the demo debts' own codes.
inline constexpr int kFirstBoletoNumber = 900001;

// Creates the tables, indexes and views of the first version (1), the base every store
// starts from; upgradeSchema then takes it to kSchemaVersion. Runs inside the caller's
// transaction.
void createSchema(const QSqlDatabase &db);

// Applies the steps from version `from` up to kSchemaVersion, each once, inside the
// caller's transaction. Throws tavo::Exception when a step fails.
void upgradeSchema(const QSqlDatabase &db, int from);

} // namespace tavo::server
