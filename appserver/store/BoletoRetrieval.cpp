// What the boleto document needs, read back from a stored boleto request.
#include "store/DebtRules.h"
#include "store/Identifiers.h"
#include "store/SqlSupport.h"
#include "store/Store.h"
#include "store/StoredDates.h"

#include <QSqlQuery>

namespace tavo::server {

namespace {

// One row per stored boleto of the given company. The taxpayer is a LEFT JOIN, so a missing
// CONTRIBUINTE row leaves its name and CNPJ null instead of dropping the boleto. readBoleto reads
// these columns by position, so their order must stay as written.
const char *const kHeader =
    "SELECT l.BOLETO_DIV, l.GERADO_EM, l.VENCI_LAN, e.COD_EMP, e.NOME_EMP, e.CNPJ_EMP,"
    " e.FEBRABAN_EMP, e.PADRAOGUIA_EMP, e.BANCO_EMP, e.AGENCIA_EMP, e.CONTA_EMP,"
    " trim(l.COD_CAD_LAN), c.NOME_CNT, c.CNPJ_CNT, l.TIPOGUIA, l.SUBSTITUIDO_POR,"
    " l.SUBSTITUIDO_EM, e.CARTEIRA_EMP, e.CONVENIO_EMP, e.EXTRAS_EMP, e.PIXCHAVE_EMP,"
    " e.PIXCIDADE_EMP, l.PIX_BRCODE"
    " FROM LANCAMENTO l JOIN EMPRESA e ON e.COD_EMP = l.COD_EMP_LAN"
    " LEFT JOIN CONTRIBUINTE c ON c.COD_EMP = l.COD_EMP_LAN AND c.COD_CNT = trim(l.COD_CAD_LAN)"
    " WHERE l.BOLETO_DIV = ? AND l.COD_EMP_LAN = ?";

// The items come back in stored ITEM order. Debt and installment are LEFT JOINs, so an item whose
// DIVIDA or PARCELA row is gone still returns, with a null revenue or tipo. The year falls back to
// the debt's EXERCICIO when ANO_ITS is null.
const char *const kItems =
    "SELECT i.COD_DIV_ITS, i.PARCELA_ITS, i.TP_ITS, d.RECEITA,"
    " COALESCE(i.ANO_ITS, CAST(d.EXERCICIO AS INTEGER)), trim(p.TIPO), i.VENC_PARCELA,"
    " i.VRORIGINAL, i.VRCORRECAO, i.VRMULTA, i.VRJUROS, i.VRHONORARIOS, i.VRCUSTA,"
    " i.VRACRESCIMO, i.VRDESCONTO"
    " FROM LANCAMENTO_ITEM i"
    " LEFT JOIN DIVIDA d ON d.COD_EMP = i.COD_EMP_ITS AND d.COD_DIV = i.COD_DIV_ITS"
    " LEFT JOIN PARCELA p ON p.COD_EMP = i.COD_EMP_ITS AND p.COD_DIV = i.COD_DIV_ITS"
    "  AND p.PARCELA = i.PARCELA_ITS AND p.TP = i.TP_ITS"
    " WHERE i.BOLETO_DIV = ? ORDER BY i.ITEM";

BoletoItem readItem(const QSqlQuery &q)
{
    BoletoItem item;
    item.debt = q.value(0).toInt();
    item.installment = q.value(1).toInt();
    item.tp = q.value(2).toInt();
    item.revenue = q.value(3).toString();
    item.year = q.value(4).toInt();
    item.tipo = q.value(5).toString();
    item.dueDate = fromStoredDate(q.value(6));
    // The server's amounts of the day the boleto was made (what the client sent is kept
    // beside them, in the *_ITS columns, for audit only).
    item.original = q.value(7).toDouble();
    item.correction = q.value(8).toDouble();
    item.fine = q.value(9).toDouble();
    item.interest = q.value(10).toDouble();
    item.fees = q.value(11).toDouble();
    item.costs = q.value(12).toDouble();
    item.surcharge = q.value(13).toDouble();
    item.discount = q.value(14).toDouble();
    // The item total is recomputed here from the stored components and rounded to cents; it is not
    // read from a stored total column.
    item.total = roundToCents(item.original + item.correction + item.fine + item.interest +
                              item.fees + item.costs + item.surcharge - item.discount);
    return item;
}

} // namespace

// An unparsable company code gives no boleto, the same answer as a boleto that does not exist.
std::optional<BoletoRequest> Store::boletoRequest(const QString &empresa, int divida)
{
    const auto company = parseCompanyCode(empresa);
    if (!company)
        return std::nullopt;
    return readBoleto(*company, divida);
}

std::optional<BoletoRequest> Store::readBoleto(int company, int divida)
{
    QSqlQuery header = prepareQuery(db(), QString::fromLatin1(kHeader));
    execPrepared(header, {divida, company});
    if (!header.next())
        return std::nullopt;

    BoletoRequest r;
    r.divida = header.value(0).toInt();
    r.generatedAt = fromStoredDateTime(header.value(1));
    r.dueDate = fromStoredDate(header.value(2));
    // The values follow BoletoCompany's member order, which is why columns 17 to 21 come after
    // column 10.
    r.company = {
        header.value(3).toInt(),     header.value(4).toString(),  header.value(5).toString(),
        header.value(6).toString(),  header.value(7).toString(),  header.value(8).toString(),
        header.value(9).toString(),  header.value(10).toString(), header.value(17).toString(),
        header.value(18).toString(), header.value(19).toString(), header.value(20).toString(),
        header.value(21).toString()};
    r.taxpayer = {header.value(11).toString(), header.value(12).toString(),
                  header.value(13).toString()};
    // A row with no stored slip kind takes it from the company's current standard.
    r.tipoGuia =
        header.value(14).isNull() ? tipoGuiaOf(r.company.padraoGuia) : header.value(14).toInt();
    // A null SUBSTITUIDO_POR reads as 0, the value BoletoRequest uses for a live boleto.
    r.supersededBy = header.value(15).toInt();
    r.supersededAt = fromStoredDateTime(header.value(16));
    r.pixBrCode = header.value(22).toString();
    // Frees the header query's results before the items query runs on the same connection.
    header.finish();

    QSqlQuery items = prepareQuery(db(), QString::fromLatin1(kItems));
    execPrepared(items, {divida});
    double total = 0.0;
    while (items.next()) {
        r.items << readItem(items);
        total += r.items.back().total;
    }
    // A boleto with no item rows still comes back, with an empty item list and a total of 0.
    // Otherwise the total is the sum of the rounded item totals, rounded again.
    r.total = roundToCents(total);
    return r;
}

} // namespace tavo::server
