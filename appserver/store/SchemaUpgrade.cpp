// The steps that take a store from one schema version to the next. A store made by an
// older server is upgraded in place when a newer one opens it; every step runs once, in
// the order of its version, inside the opening transaction. New steps go at the end.
// The steps are written for SQLite and run on PostgreSQL through execSchemaSql; a
// statement that SQLite and PostgreSQL word differently gives both forms.
#include "shared/common/Exceptions.h"
#include "store/Schema.h"
#include "store/SqlSupport.h"

namespace tavo::server {

namespace {

// One statement of a step. `postgres`, when given, is its PostgreSQL form; an empty form
// runs nothing on that database.
struct Statement
{
    const char *sqlite;
    const char *postgres = nullptr;
};

// Version 2: the boleto money path.
// - TIPOGUIA: the slip kind fixed when the boleto is stored (1 arrecadação, 0 bank slip).
// - CHAVE_PEDIDO: company, registration, due date and installments of the request, which
//   a repeated request matches while its boleto is live.
// - SUBSTITUIDO_POR / SUBSTITUIDO_EM: the later boleto that took over one of its
//   installments, and when. Null while the boleto is live.
// - Item VIVO: 1 while its boleto is live. The partial unique index lets an installment
//   be in one live boleto only, whatever the code that writes; a trigger keeps VIVO in step
//   with the boleto's supersede mark.
// - Item VRORIGINAL ... VRTOTAL: the amounts the server computed, which the document
//   prints; the *_ITS columns keep what the client sent, for audit.
// Boletos stored before this version printed what the client sent: those values become
// their server amounts. Where an older store holds several boletos over one installment,
// the newest stays live and each older one is marked superseded by the first later boleto
// that shares an installment with it.
const Statement kVersion2[] = {
    {"ALTER TABLE LANCAMENTO ADD COLUMN TIPOGUIA INTEGER CHECK (TIPOGUIA IN (0, 1))"},
    {"ALTER TABLE LANCAMENTO ADD COLUMN CHAVE_PEDIDO TEXT"},
    {"ALTER TABLE LANCAMENTO ADD COLUMN SUBSTITUIDO_POR INTEGER REFERENCES LANCAMENTO"},
    {"ALTER TABLE LANCAMENTO ADD COLUMN SUBSTITUIDO_EM DATETIME"},
    {"ALTER TABLE LANCAMENTO_ITEM ADD COLUMN VIVO INTEGER NOT NULL DEFAULT 1"
     " CHECK (VIVO IN (0, 1))"},
    {"ALTER TABLE LANCAMENTO_ITEM ADD COLUMN VRORIGINAL REAL"},
    {"ALTER TABLE LANCAMENTO_ITEM ADD COLUMN VRCORRECAO REAL"},
    {"ALTER TABLE LANCAMENTO_ITEM ADD COLUMN VRMULTA REAL"},
    {"ALTER TABLE LANCAMENTO_ITEM ADD COLUMN VRJUROS REAL"},
    {"ALTER TABLE LANCAMENTO_ITEM ADD COLUMN VRHONORARIOS REAL"},
    {"ALTER TABLE LANCAMENTO_ITEM ADD COLUMN VRCUSTA REAL"},
    {"ALTER TABLE LANCAMENTO_ITEM ADD COLUMN VRACRESCIMO REAL"},
    {"ALTER TABLE LANCAMENTO_ITEM ADD COLUMN VRDESCONTO REAL"},
    {"ALTER TABLE LANCAMENTO_ITEM ADD COLUMN VRDESCOPRINCIPAL REAL"},
    {"ALTER TABLE LANCAMENTO_ITEM ADD COLUMN VRDESCOCORRECAO REAL"},
    {"ALTER TABLE LANCAMENTO_ITEM ADD COLUMN VRDESCOMULTA REAL"},
    {"ALTER TABLE LANCAMENTO_ITEM ADD COLUMN VRDESCOJUROS REAL"},
    {"ALTER TABLE LANCAMENTO_ITEM ADD COLUMN VRTOTAL REAL"},
    {"UPDATE LANCAMENTO_ITEM SET"
     " VRORIGINAL = COALESCE(VALOR_ITS, 0), VRCORRECAO = COALESCE(CORRE_ITS, 0),"
     " VRMULTA = COALESCE(MULTA_ITS, 0), VRJUROS = COALESCE(JUROS_ITS, 0),"
     " VRHONORARIOS = COALESCE(HONORA_ITS, 0), VRCUSTA = COALESCE(CUSTA_ITS, 0),"
     " VRACRESCIMO = COALESCE(ACRE_ITS, 0), VRDESCONTO = COALESCE(DESCO_ITS, 0),"
     " VRDESCOPRINCIPAL = COALESCE(DESCOR_ITS, 0), VRDESCOCORRECAO = COALESCE(DESCOC_ITS, 0),"
     " VRDESCOMULTA = COALESCE(DESCOM_ITS, 0), VRDESCOJUROS = COALESCE(DESCOJ_ITS, 0)"},
    {"UPDATE LANCAMENTO_ITEM SET VRTOTAL = round(VRORIGINAL + VRCORRECAO + VRMULTA + VRJUROS"
     " + VRHONORARIOS + VRCUSTA + VRACRESCIMO - VRDESCONTO, 2)",
     "UPDATE LANCAMENTO_ITEM SET VRTOTAL = round(CAST(VRORIGINAL + VRCORRECAO + VRMULTA"
     " + VRJUROS + VRHONORARIOS + VRCUSTA + VRACRESCIMO - VRDESCONTO AS NUMERIC), 2)"},
    {"UPDATE LANCAMENTO SET TIPOGUIA = COALESCE((SELECT CASE WHEN e.PADRAOGUIA_EMP = 'F'"
     " THEN 1 ELSE 0 END FROM EMPRESA e WHERE e.COD_EMP = LANCAMENTO.COD_EMP_LAN), 0)"},
    {"UPDATE LANCAMENTO SET SUBSTITUIDO_POR = (SELECT MIN(later.BOLETO_DIV)"
     "  FROM LANCAMENTO_ITEM mine JOIN LANCAMENTO_ITEM later"
     "  ON later.COD_EMP_ITS = mine.COD_EMP_ITS AND later.COD_DIV_ITS = mine.COD_DIV_ITS"
     "  AND later.PARCELA_ITS = mine.PARCELA_ITS AND later.TP_ITS = mine.TP_ITS"
     "  WHERE mine.BOLETO_DIV = LANCAMENTO.BOLETO_DIV"
     "  AND later.BOLETO_DIV > LANCAMENTO.BOLETO_DIV)"},
    {"UPDATE LANCAMENTO SET SUBSTITUIDO_EM = (SELECT l.GERADO_EM FROM LANCAMENTO l"
     " WHERE l.BOLETO_DIV = LANCAMENTO.SUBSTITUIDO_POR) WHERE SUBSTITUIDO_POR IS NOT NULL"},
    {"UPDATE LANCAMENTO_ITEM SET VIVO = 0 WHERE BOLETO_DIV IN"
     " (SELECT BOLETO_DIV FROM LANCAMENTO WHERE SUBSTITUIDO_POR IS NOT NULL)"},
    {"CREATE UNIQUE INDEX PARCELA_UM_BOLETO_VIVO ON LANCAMENTO_ITEM"
     " (COD_EMP_ITS, COD_DIV_ITS, PARCELA_ITS, TP_ITS) WHERE VIVO = 1"},
    // A request of many installments has a long key: PostgreSQL's B-tree takes keys of a
    // few kilobytes only, its hash index any length, for the equality the repeat looks for.
    {"CREATE INDEX LANCAMENTO_CHAVE ON LANCAMENTO (CHAVE_PEDIDO)",
     "CREATE INDEX LANCAMENTO_CHAVE ON LANCAMENTO USING hash (CHAVE_PEDIDO)"},
    {"", // PostgreSQL's triggers call a function
     "CREATE FUNCTION LANCAMENTO_SUBSTITUIDO() RETURNS trigger LANGUAGE plpgsql AS $$"
     " BEGIN UPDATE LANCAMENTO_ITEM SET VIVO = 0 WHERE BOLETO_DIV = NEW.BOLETO_DIV;"
     " RETURN NEW; END $$"},
    {"CREATE TRIGGER LANCAMENTO_SUBSTITUIDO AFTER UPDATE OF SUBSTITUIDO_POR ON LANCAMENTO"
     " WHEN NEW.SUBSTITUIDO_POR IS NOT NULL"
     " BEGIN UPDATE LANCAMENTO_ITEM SET VIVO = 0 WHERE BOLETO_DIV = NEW.BOLETO_DIV; END",
     "CREATE TRIGGER LANCAMENTO_SUBSTITUIDO AFTER UPDATE OF SUBSTITUIDO_POR ON LANCAMENTO"
     " FOR EACH ROW WHEN (NEW.SUBSTITUIDO_POR IS NOT NULL)"
     " EXECUTE FUNCTION LANCAMENTO_SUBSTITUIDO()"},
};

// Version 3: bank slips in each bank's layout, and Pix on every slip.
// - EMPRESA CARTEIRA_EMP, CONVENIO_EMP, EXTRAS_EMP: the wallet, the agreement or
//   beneficiary code, and the bank-specific settings ("variation=019;modality=01") the
//   bank's slip layout needs. Null until the company is configured: its bank slips are
//   refused until then (the server warns at start).
// - EMPRESA PIXCHAVE_EMP, PIXCIDADE_EMP: the company's Pix key and the city its Pix code
//   names; without a key its slips carry no Pix code.
// - LANCAMENTO PIX_BRCODE: the Pix code printed on the boleto, fixed when it is stored, so
//   that a payment can be matched to it later. Null for boletos stored before.
const Statement kVersion3[] = {
    {"ALTER TABLE EMPRESA ADD COLUMN CARTEIRA_EMP TEXT"},
    {"ALTER TABLE EMPRESA ADD COLUMN CONVENIO_EMP TEXT"},
    {"ALTER TABLE EMPRESA ADD COLUMN EXTRAS_EMP TEXT"},
    {"ALTER TABLE EMPRESA ADD COLUMN PIXCHAVE_EMP TEXT"},
    {"ALTER TABLE EMPRESA ADD COLUMN PIXCIDADE_EMP TEXT"},
    {"ALTER TABLE LANCAMENTO ADD COLUMN PIX_BRCODE TEXT"},
};

// Version 4: payments settled from the banks' return files and Pix statements.
// - RETORNO_ARQUIVO: each file imported, once: its digest is unique, and so is its
//   sequence number per kind and agreement (Pix statements carry none).
// - PAGAMENTO: every payment a file brought, with what it settled or why it did not.
// - RETORNO_DIVERGENCIA: the report, one row per divergence found.
const Statement kVersion4[] = {
    {"CREATE TABLE RETORNO_ARQUIVO ( ID_RET INTEGER PRIMARY KEY, TIPO TEXT NOT NULL, "
     "CONVENIO TEXT, NSA INTEGER, RESUMO TEXT NOT NULL UNIQUE, NOME TEXT NOT NULL, "
     "COD_EMP INTEGER NOT NULL, IMPORTADO_EM DATETIME NOT NULL, PAGAMENTOS INTEGER NOT "
     "NULL, APLICADOS INTEGER NOT NULL, DIVERGENCIAS INTEGER NOT NULL, UNIQUE (TIPO, "
     "CONVENIO, NSA))",
     "CREATE TABLE RETORNO_ARQUIVO ( ID_RET INTEGER GENERATED BY DEFAULT AS IDENTITY "
     "PRIMARY KEY, TIPO TEXT NOT NULL, CONVENIO TEXT, NSA INTEGER, RESUMO TEXT NOT "
     "NULL UNIQUE, NOME TEXT NOT NULL, COD_EMP INTEGER NOT NULL, IMPORTADO_EM DATETIME "
     "NOT NULL, PAGAMENTOS INTEGER NOT NULL, APLICADOS INTEGER NOT NULL, DIVERGENCIAS "
     "INTEGER NOT NULL, UNIQUE (TIPO, CONVENIO, NSA))"},
    {"CREATE TABLE PAGAMENTO ( ID_PAG INTEGER PRIMARY KEY, ID_RET INTEGER NOT NULL "
     "REFERENCES RETORNO_ARQUIVO, LINHA INTEGER NOT NULL, CODIGO TEXT NOT NULL, "
     "BOLETO_DIV INTEGER, DATA_PAGAMENTO DATE, DATA_CREDITO DATE, VALOR_CENTAVOS "
     "INTEGER NOT NULL, BANCO TEXT, AGENCIA TEXT, AUTENTICACAO TEXT, NSA INTEGER, "
     "APLICADO INTEGER NOT NULL CHECK (APLICADO IN (0, 1)))",
     "CREATE TABLE PAGAMENTO ( ID_PAG INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY "
     "KEY, ID_RET INTEGER NOT NULL REFERENCES RETORNO_ARQUIVO, LINHA INTEGER NOT NULL, "
     "CODIGO TEXT NOT NULL, BOLETO_DIV INTEGER, DATA_PAGAMENTO DATE, DATA_CREDITO "
     "DATE, VALOR_CENTAVOS INTEGER NOT NULL, BANCO TEXT, AGENCIA TEXT, AUTENTICACAO "
     "TEXT, NSA INTEGER, APLICADO INTEGER NOT NULL CHECK (APLICADO IN (0, 1)))"},
    {"CREATE INDEX PAGAMENTO_BOLETO ON PAGAMENTO (BOLETO_DIV)"},
    {"CREATE TABLE RETORNO_DIVERGENCIA ( ID_DIV INTEGER PRIMARY KEY, ID_RET INTEGER "
     "NOT NULL REFERENCES RETORNO_ARQUIVO, LINHA INTEGER NOT NULL, TIPO TEXT NOT NULL, "
     "CODIGO TEXT, BOLETO_DIV INTEGER, MENSAGEM TEXT NOT NULL)",
     "CREATE TABLE RETORNO_DIVERGENCIA ( ID_DIV INTEGER GENERATED BY DEFAULT AS "
     "IDENTITY PRIMARY KEY, ID_RET INTEGER NOT NULL REFERENCES RETORNO_ARQUIVO, LINHA "
     "INTEGER NOT NULL, TIPO TEXT NOT NULL, CODIGO TEXT, BOLETO_DIV INTEGER, MENSAGEM "
     "TEXT NOT NULL)"},
};

struct Step
{
    int version; // the version the store has after the step
    const Statement *statements;
    size_t count;
};

const Step kSteps[] = {
    {2, kVersion2, std::size(kVersion2)},
    {3, kVersion3, std::size(kVersion3)},
    {4, kVersion4, std::size(kVersion4)},
};

} // namespace

void upgradeSchema(const QSqlDatabase &db, int from)
{
    for (const Step &step : kSteps) {
        if (step.version <= from)
            continue;
        const bool postgres = dialectOf(db) == Dialect::PostgreSQL;
        for (size_t i = 0; i < step.count; ++i) {
            const Statement &s = step.statements[i];
            const char *sql = postgres && s.postgres ? s.postgres : s.sqlite;
            if (*sql != '\0')
                execSchemaSql(db, QString::fromUtf8(sql));
        }
        setStoredSchemaVersion(db, step.version);
    }
}

} // namespace tavo::server
