#pragma once

#include <QSqlDatabase>

namespace tavo::server {

// Kept in PRAGMA user_version; a database with 0 there has no schema yet.
inline constexpr int kSchemaVersion = 1;

// Boletos get debt numbers from this one on, clear of the demo debts' own codes.
inline constexpr int kFirstBoletoNumber = 900001;

// Creates every table, index and view. Runs inside the caller's transaction.
void createSchema(const QSqlDatabase &db);

} // namespace tavo::server
