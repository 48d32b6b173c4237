#include "store/Schema.h"

#include "store/BoletoLayouts.h"
#include "store/SqlSupport.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>

namespace tavo::server {

namespace {

const char *const kTables[] = {
    // The municipalities (companies) served by this server, with their boleto settings.
    R"(CREATE TABLE EMPRESA (
        COD_EMP         INTEGER PRIMARY KEY,
        NOME_EMP        TEXT NOT NULL,
        CNPJ_EMP        TEXT NOT NULL,          -- formatted, 12.345.678/0001-95
        PADRAOGUIA_EMP  TEXT NOT NULL,          -- 'F' FEBRABAN arrecadação, else bank slip
        FEBRABAN_EMP    TEXT NOT NULL,          -- 4-digit FEBRABAN company code
        BANCO_EMP       TEXT,
        AGENCIA_EMP     TEXT,
        CONTA_EMP       TEXT,
        UF_EMP          TEXT))",
    // Taxpayer registrations; one CNPJ may hold several.
    R"(CREATE TABLE CONTRIBUINTE (
        COD_EMP     INTEGER NOT NULL REFERENCES EMPRESA,
        COD_CNT     TEXT NOT NULL,
        NOME_CNT    TEXT NOT NULL,
        CNPJ_CNT    TEXT NOT NULL,              -- as registered, formatted
        CNPJ_NUM    TEXT NOT NULL,              -- its 14 digits, what lookups compare
        ATIVO_CNT   TEXT NOT NULL DEFAULT 'S' CHECK (ATIVO_CNT IN ('S', 'N')),
        PRIMARY KEY (COD_EMP, COD_CNT)))",
    R"(CREATE INDEX CONTRIBUINTE_CNPJ ON CONTRIBUINTE (COD_EMP, CNPJ_NUM))",
    // A debt: one revenue of one fiscal year of one registration, in one module.
    R"(CREATE TABLE DIVIDA (
        COD_EMP     INTEGER NOT NULL,
        COD_DIV     INTEGER NOT NULL,
        COD_CNT     TEXT NOT NULL,
        COD_MOD     INTEGER NOT NULL,
        RECEITA     TEXT NOT NULL,
        EXERCICIO   TEXT NOT NULL,
        PRIMARY KEY (COD_EMP, COD_DIV),
        FOREIGN KEY (COD_EMP, COD_CNT) REFERENCES CONTRIBUINTE))",
    R"(CREATE INDEX DIVIDA_CADASTRO ON DIVIDA (COD_EMP, COD_CNT, COD_MOD))",
    // The installments of a debt. The due date is either a calendar date (VENCIMENTO)
    // or a number of days from the day of the query (VENC_DIAS), so that demo rows stay
    // "due today", "overdue" or "not yet due" whatever day the demo runs; neither: none.
    R"(CREATE TABLE PARCELA (
        COD_EMP         INTEGER NOT NULL,
        COD_DIV         INTEGER NOT NULL,
        PARCELA         INTEGER NOT NULL,
        TP              INTEGER NOT NULL,       -- 0 single payment, 1 regular installment
        SEQ             INTEGER NOT NULL,       -- listing order within the registration
        TIPO            TEXT NOT NULL,
        VENCIMENTO      DATE,
        VENC_DIAS       INTEGER,
        VRORIGINAL      REAL NOT NULL,
        VRCUSTA         REAL,
        VRACRESCIMO     REAL,
        DESC_PRINCIPAL  REAL NOT NULL DEFAULT 0, -- discount rates, 0.5 = 50%
        DESC_CORRECAO   REAL NOT NULL DEFAULT 0,
        DESC_MULTA      REAL NOT NULL DEFAULT 0,
        DESC_JUROS      REAL NOT NULL DEFAULT 0,
        SEGUNDAVIA      TEXT NOT NULL DEFAULT 'N',
        BLOQUEADA       TEXT NOT NULL DEFAULT 'N',
        SIMPLESNACIONAL TEXT NOT NULL DEFAULT 'N',
        SITUACAO        TEXT NOT NULL DEFAULT 'A' CHECK (SITUACAO IN ('A', 'P', 'C')),
        PRIMARY KEY (COD_EMP, COD_DIV, PARCELA, TP),
        FOREIGN KEY (COD_EMP, COD_DIV) REFERENCES DIVIDA))",
    R"(CREATE TABLE INDICE_CORRECAO (
        MES     TEXT PRIMARY KEY,               -- yyyy-MM
        VALOR   REAL NOT NULL))",
    // Firebird's one-row table, so that "SELECT CURRENT_TIMESTAMP ... FROM RDB$DATABASE"
    // runs unchanged here.
    R"(CREATE VIEW RDB$DATABASE AS SELECT 1 AS RDB$RELATION_ID)",
};

QString sqlType(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::Boolean:
        return QStringLiteral("INTEGER");
    case FieldType::Float:
    case FieldType::Currency:
        return QStringLiteral("REAL");
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::DateTime:
        return QStringLiteral("DATETIME");
    case FieldType::Blob:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("TEXT");
    }
}

QString layoutColumns(const FieldDefs &layout)
{
    QStringList columns;
    for (const FieldDef &f : layout)
        columns << QStringLiteral("%1 %2").arg(f.name, sqlType(f.type));
    return columns.join(QStringLiteral(",\n        "));
}

// The boleto requests, each field as the client sent it, plus the server's own columns:
// the debt number given to the boleto, when it was made, and each installment's due date
// on that day. Debt numbers come from the database, never from a count kept by one server
// process: SQLite's AUTOINCREMENT, or on PostgreSQL the sequence BOLETO_NUMERO that every
// node draws from.
void createBoletoTables(const QSqlDatabase &db)
{
    const bool postgres = dialectOf(db) == Dialect::PostgreSQL;
    if (postgres)
        execSql(
            db,
            QStringLiteral("CREATE SEQUENCE BOLETO_NUMERO START WITH %1").arg(kFirstBoletoNumber));
    execSchemaSql(db, QStringLiteral("CREATE TABLE LANCAMENTO (\n"
                                     "        BOLETO_DIV %1,\n"
                                     "        GERADO_EM DATETIME NOT NULL,\n        %2)")
                          .arg(postgres ? QStringLiteral("INTEGER PRIMARY KEY DEFAULT "
                                                         "nextval('BOLETO_NUMERO')")
                                        : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"),
                               layoutColumns(lancamentoLayout())));
    execSchemaSql(db, QStringLiteral("CREATE TABLE LANCAMENTO_ITEM (\n"
                                     "        BOLETO_DIV INTEGER NOT NULL REFERENCES LANCAMENTO,\n"
                                     "        ITEM INTEGER NOT NULL,\n"
                                     "        VENC_PARCELA DATE,\n        %1,\n"
                                     "        PRIMARY KEY (BOLETO_DIV, ITEM))")
                          .arg(layoutColumns(itensLayout())));
    if (!postgres)
        execSql(db,
                QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('LANCAMENTO', %1)")
                    .arg(kFirstBoletoNumber - 1));
}

} // namespace

void execSchemaSql(const QSqlDatabase &db, const QString &sql)
{
    if (dialectOf(db) == Dialect::SQLite) {
        execSql(db, sql);
        return;
    }
    static const QRegularExpression real(QStringLiteral("\\bREAL\\b"));
    static const QRegularExpression dateTime(QStringLiteral("\\bDATETIME\\b"));
    static const QRegularExpression blob(QStringLiteral("\\bBLOB\\b"));
    QString text = sql;
    text.replace(real, QStringLiteral("DOUBLE PRECISION"))
        .replace(dateTime, QStringLiteral("TIMESTAMP"))
        .replace(blob, QStringLiteral("BYTEA"));
    execSql(db, text);
}

int storedSchemaVersion(const QSqlDatabase &db)
{
    if (dialectOf(db) == Dialect::SQLite) {
        QSqlQuery query = prepareQuery(db, QStringLiteral("PRAGMA user_version"));
        execPrepared(query);
        return query.next() ? query.value(0).toInt() : 0;
    }
    QSqlQuery exists =
        prepareQuery(db, QStringLiteral("SELECT to_regclass('versao_esquema') IS NOT NULL"));
    execPrepared(exists);
    if (!exists.next() || !exists.value(0).toBool())
        return 0;
    exists.finish();
    QSqlQuery query = prepareQuery(db, QStringLiteral("SELECT MAX(VERSAO) FROM VERSAO_ESQUEMA"));
    execPrepared(query);
    return query.next() ? query.value(0).toInt() : 0;
}

void setStoredSchemaVersion(const QSqlDatabase &db, int version)
{
    if (dialectOf(db) == Dialect::SQLite) {
        execSql(db, QStringLiteral("PRAGMA user_version=%1").arg(version));
        return;
    }
    execSql(db,
            QStringLiteral("CREATE TABLE IF NOT EXISTS VERSAO_ESQUEMA (VERSAO INTEGER NOT NULL)"));
    execSql(db, QStringLiteral("DELETE FROM VERSAO_ESQUEMA"));
    execSql(db, QStringLiteral("INSERT INTO VERSAO_ESQUEMA (VERSAO) VALUES (%1)").arg(version));
}

void createSchema(const QSqlDatabase &db)
{
    for (const char *sql : kTables)
        execSchemaSql(db, QString::fromUtf8(sql));
    createBoletoTables(db);
}

} // namespace tavo::server
