#pragma once

#include "shared/dataset/DataPacket.h"
#include "store/QueryLimits.h"

#include <QSqlDatabase>
#include <QString>

namespace tavo::server {

// Runs one free query on `db`, a connection of the read-only role: one statement only
// (the extended protocol takes no second one), in a READ ONLY transaction that is rolled
// back after, with statement_timeout set, read a row at a time and stopped at the limits;
// when `limits.cancelled` answers true (checked every 20 ms while waiting) the statement is
// cancelled on the server.
// Throws tavo::Exception with the user's message when refused or failed.
DataPacket runPostgresQuery(const QSqlDatabase &db, const QString &sql, const QueryLimits &limits);

} // namespace tavo::server
