#pragma once

#include "shared/dataset/DataPacket.h"

#include <QSqlDatabase>
#include <QString>

namespace tavo::server {

// The bounds of one free query on PostgreSQL.
struct PostgresQueryLimits
{
    int timeoutMs = 10 * 1000;
    int maxRows = 100000;
    qint64 maxBytes = 32LL * 1024 * 1024;
};

// Runs one free query on `db`, a connection of the read-only role: one statement only
// (the extended protocol takes no second one), in a READ ONLY transaction that is rolled
// back after, with statement_timeout set, read a row at a time and stopped at the limits.
// Throws tavo::Exception with the user's message when refused or failed.
DataPacket runPostgresQuery(const QSqlDatabase &db, const QString &sql,
                            const PostgresQueryLimits &limits);

} // namespace tavo::server
