#include "store/MunicipalHolidays.h"

#include "store/SqlSupport.h"

#include <QSqlQuery>

namespace tavo::server {

namespace {

struct DemoHoliday
{
    int company;
    int month;
    int day;
    int year; // 0: every year
    const char *description;
};

// Patron saints and anniversaries of the demo municipalities (docs/data.md).
const DemoHoliday kDemoHolidays[] = {
    {1, 3, 19, 0, "São José, padroeiro"},
    {1, 8, 15, 0, "Aniversário do município"},
    {2, 6, 13, 0, "Santo Antônio, padroeiro"},
    {7, 6, 24, 0, "São João, padroeiro"},
    {7, 12, 24, 2026, "Véspera de Natal (decreto municipal)"},
};

bool tableExists(const QSqlDatabase &db)
{
    QSqlQuery query = prepareQuery(
        db, dialectOf(db) == Dialect::PostgreSQL
                ? QStringLiteral("SELECT 1 WHERE to_regclass('feriado_municipal') IS NOT NULL")
                : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = "
                                 "'FERIADO_MUNICIPAL'"));
    execPrepared(query);
    return query.next();
}

} // namespace

void ensureMunicipalHolidays(const QSqlDatabase &db)
{
    if (tableExists(db))
        return;
    execSql(db,
            QStringLiteral("CREATE TABLE FERIADO_MUNICIPAL (\n"
                           "        COD_EMP     INTEGER NOT NULL,\n"
                           "        MES         INTEGER NOT NULL CHECK (MES BETWEEN 1 AND 12),\n"
                           "        DIA         INTEGER NOT NULL CHECK (DIA BETWEEN 1 AND 31),\n"
                           "        ANO         INTEGER,                -- null: every year\n"
                           "        DESCRICAO   TEXT NOT NULL)"));
    execSql(db,
            QStringLiteral("CREATE INDEX FERIADO_MUNICIPAL_EMP ON FERIADO_MUNICIPAL (COD_EMP)"));
    QSqlQuery insert =
        prepareQuery(db, QStringLiteral("INSERT INTO FERIADO_MUNICIPAL (COD_EMP, MES, DIA, ANO, "
                                        "DESCRICAO) VALUES (?,?,?,?,?)"));
    for (const DemoHoliday &h : kDemoHolidays)
        execPrepared(insert, {h.company, h.month, h.day, h.year ? QVariant(h.year) : QVariant(),
                              QString::fromUtf8(h.description)});
}

} // namespace tavo::server
