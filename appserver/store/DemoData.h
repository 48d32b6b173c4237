#pragma once

#include <QSqlDatabase>

namespace tavo::server {

// Fills a freshly created schema with the demo companies, taxpayers, debts and the
// correction index described in docs/data.md. Deterministic: the same rows every time.
// Runs inside the caller's transaction.
void fillDemoData(const QSqlDatabase &db);

// The demo companies' slip settings of later schema versions (bank layout, Pix), once the
// new store has been upgraded to the current version.
void fillDemoSlipSettings(const QSqlDatabase &db);

} // namespace tavo::server
