#pragma once

#include <QSqlDatabase>

namespace tavo::server {

// The companies' own holidays (FERIADO_MUNICIPAL): every year on a day and month, or once
// when ANO is set. A file made before the table existed gets it, with the demo rows, on
// the next start. Runs inside the caller's transaction.
void ensureMunicipalHolidays(const QSqlDatabase &db);

} // namespace tavo::server
