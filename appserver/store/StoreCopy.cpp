/*
 * Copies a SQLite store into an empty PostgreSQL database within a single destination transaction.
 * The source is first upgraded to the current schema. The destination gets the schema and its
 * municipal holidays are cleared, and then every source table is copied row by row, parents first.
 * The LANCAMENTO supersession columns are set in a second pass, after which the boleto number
 * sequence is advanced. Row counts are compared table by table before the commit, so any mismatch
 * leaves the destination unchanged.
 */
#include "store/StoreCopy.h"

#include "shared/common/Exceptions.h"
#include "store/MunicipalHolidays.h"
#include "store/Schema.h"
#include "store/SqlSupport.h"
#include "store/Store.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace tavo::server {

namespace {

// Parents before children; a table not named here (a later version's) goes after them.
const char *const kTableOrder[] = {"EMPRESA",    "CONTRIBUINTE",    "DIVIDA",
                                   "PARCELA",    "INDICE_CORRECAO", "FERIADO_MUNICIPAL",
                                   "LANCAMENTO", "LANCAMENTO_ITEM"};

QStringList sourceTables(const QSqlDatabase &db)
{
    QStringList found;
    QSqlQuery q = prepareQuery(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = "
                                                  "'table' AND name NOT LIKE 'sqlite_%'"));
    execPrepared(q);
    // Names are upper-cased so they match kTableOrder whatever case the file uses.
    while (q.next())
        found << q.value(0).toString().toUpper();
    QStringList ordered;
    for (const char *t : kTableOrder)
        if (found.removeAll(QString::fromLatin1(t)) > 0)
            ordered << QString::fromLatin1(t);
    found.sort();
    // Example: found {PARCELA, XYZ, EMPRESA} gives EMPRESA, PARCELA, XYZ: listed tables in the
    // list's order, the rest alphabetically.
    return ordered + found;
}

qint64 countOf(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q = prepareQuery(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    execPrepared(q);
    // -1 when no count row comes back, so it never equals a real count.
    return q.next() ? q.value(0).toLongLong() : -1;
}

// The boleto that superseded another is a later row of the same table: the marks go in
// after every boleto and its items (and the trigger retires the items, as they were).
const QStringList kLaterColumns = {QStringLiteral("SUBSTITUIDO_POR"),
                                   QStringLiteral("SUBSTITUIDO_EM")};

void copyTable(const QSqlDatabase &from, const QSqlDatabase &to, const QString &table)
{
    QSqlQuery read = prepareQuery(from, QStringLiteral("SELECT * FROM %1").arg(table));
    execPrepared(read);
    const QSqlRecord record = read.record();
    QStringList columns;
    // Columns come from the source's result, so columns of a later schema are copied too, except
    // the two later marks of LANCAMENTO.
    for (int i = 0; i < record.count(); ++i)
        if (table != u"LANCAMENTO" || !kLaterColumns.contains(record.fieldName(i).toUpper()))
            columns << record.fieldName(i);
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery insert = prepareQuery(
        to, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    while (read.next()) {
        QVariantList values;
        for (const QString &c : columns)
            values << read.value(c);
        execPrepared(insert, values);
    }
}

} // namespace

QString copyStore(const QString &sqliteFile, const QString &target)
{
    if (StoreLocation::isPostgreSql(sqliteFile) || !StoreLocation::isPostgreSql(target))
        throw Exception(QStringLiteral("Cópia: a origem é um arquivo SQLite (--db) e o destino "
                                       "um banco postgresql://."));
    Store::initialize(sqliteFile); // an older file is upgraded first
    ScopedConnection source(QStringLiteral("tavo-copy-from"), sqliteFile);
    ScopedConnection destination(QStringLiteral("tavo-copy-to"), target);
    const QSqlDatabase from = source.db();
    const QSqlDatabase to = destination.db();

    // One snapshot of the source, however the servers on it go on writing.
    execSql(from, QStringLiteral("BEGIN"));
    WriteTransaction transaction(to);
    // A schema version other than 0 means the destination already holds a store, and the copy
    // refuses to merge into it.
    if (storedSchemaVersion(to) != 0)
        throw Exception(QStringLiteral("Cópia: o banco %1 já tem um armazenamento; o destino "
                                       "deve estar vazio.")
                            .arg(StoreLocation::parse(target).display()));
    createSchema(to);
    // The schema is created and then upgraded to the current version, the same version the source
    // was brought to by initialize.
    upgradeSchema(to, 1);
    ensureMunicipalHolidays(to);
    execSql(to, QStringLiteral("DELETE FROM FERIADO_MUNICIPAL")); // the file's own come next

    const QStringList tables = sourceTables(from);
    for (const QString &table : tables)
        copyTable(from, to, table);
    {
        QSqlQuery read = prepareQuery(
            from, QStringLiteral("SELECT BOLETO_DIV, SUBSTITUIDO_POR, SUBSTITUIDO_EM"
                                 " FROM LANCAMENTO WHERE SUBSTITUIDO_POR IS NOT NULL"));
        execPrepared(read);
        QSqlQuery mark = prepareQuery(
            to, QStringLiteral("UPDATE LANCAMENTO SET SUBSTITUIDO_POR = ?, SUBSTITUIDO_EM = ?"
                               " WHERE BOLETO_DIV = ?"));
        // Each source mark is applied to the row with the same BOLETO_DIV, once every boleto is
        // present.
        while (read.next())
            execPrepared(mark, {read.value(1), read.value(2), read.value(0)});
    }
    // The final false makes the next nextval return exactly the given value: the larger of
    // kFirstBoletoNumber and the highest copied number plus 1. For example, a highest number of
    // 1041 gives 1042, unless kFirstBoletoNumber is larger.
    execSql(to, QStringLiteral("SELECT setval('BOLETO_NUMERO', GREATEST(%1, (SELECT COALESCE("
                               "MAX(BOLETO_DIV), 0) + 1 FROM LANCAMENTO)), false)")
                    .arg(kFirstBoletoNumber));

    QString report;
    for (const QString &table : tables) {
        const qint64 had = countOf(from, table);
        const qint64 has = countOf(to, table);
        // A mismatch throws before the commit, and the WriteTransaction destructor rolls the
        // destination back.
        if (had != has)
            throw Exception(QStringLiteral("Cópia: a tabela %1 tem %2 linhas na origem e %3 no "
                                           "destino; nada foi gravado.")
                                .arg(table)
                                .arg(had)
                                .arg(has));
        // One "TABLE: count" line per table, in copy order.
        report += QStringLiteral("%1: %2\n").arg(table).arg(has);
    }
    transaction.commit();
    // The source read transaction ends only after the destination has committed.
    execSql(from, QStringLiteral("COMMIT"));
    return report;
}

} // namespace tavo::server
