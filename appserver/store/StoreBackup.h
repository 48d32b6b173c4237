#pragma once

#include <QString>

namespace tavo::server {

// Copies the SQLite store `dbFile` to `target` with SQLite's online backup while servers may
// be reading and writing it: the copy is one consistent snapshot (a read transaction of the
// WAL store, which does not hold writers up), checked with integrity_check, and then renamed
// over `target`, so a failed backup never leaves a half-written file in its place.
// Throws tavo::Exception with the reason when it fails.
void backupStore(const QString &dbFile, const QString &target);

} // namespace tavo::server
