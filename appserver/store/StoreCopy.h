#pragma once

#include <QString>

namespace tavo::server {

// Copies the store in the SQLite file `sqliteFile` (upgraded first, when older) into the
// empty PostgreSQL database at `target` (postgresql://...), in one transaction: the schema
// of this version, every row, the boleto number sequence past the last number given. The
// rows of each table are counted on both sides after; any difference, or a target that
// already holds a store, throws tavo::Exception and leaves the target as it was.
// Returns a line per table with its count.
QString copyStore(const QString &sqliteFile, const QString &target);

} // namespace tavo::server
