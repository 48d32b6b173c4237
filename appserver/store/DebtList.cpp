// The open installments of a registration, as the client's debt list.
#include "shared/common/FormatSettings.h"
#include "store/DebtListLayout.h"
#include "store/DebtRules.h"
#include "store/Identifiers.h"
#include "store/SqlSupport.h"
#include "store/Store.h"
#include "store/StoredDates.h"

#include <QSqlQuery>

namespace tavo::server {

namespace {

enum QueryColumn : int {
    Q_RECEITA,
    Q_EXERCICIO,
    Q_PARCELA,
    Q_VENCIMENTO,
    Q_VENC_DIAS,
    Q_TIPO,
    Q_VRORIGINAL,
    Q_VRCUSTA,
    Q_VRACRESCIMO,
    Q_DESC_PRINCIPAL,
    Q_DESC_CORRECAO,
    Q_DESC_MULTA,
    Q_DESC_JUROS,
    Q_COD_DIV,
    Q_COD_CNT,
    Q_TP,
    Q_SEGUNDAVIA,
    Q_BLOQUEADA,
    Q_SIMPLESNACIONAL
};

const char *const kOpenInstallments =
    "SELECT d.RECEITA, d.EXERCICIO, p.PARCELA, p.VENCIMENTO, p.VENC_DIAS, p.TIPO,"
    " p.VRORIGINAL, p.VRCUSTA, p.VRACRESCIMO, p.DESC_PRINCIPAL, p.DESC_CORRECAO,"
    " p.DESC_MULTA, p.DESC_JUROS, p.COD_DIV, d.COD_CNT, p.TP, p.SEGUNDAVIA, p.BLOQUEADA,"
    " p.SIMPLESNACIONAL"
    " FROM DIVIDA d %1 PARCELA p ON p.COD_EMP = d.COD_EMP AND p.COD_DIV = d.COD_DIV"
    " WHERE d.COD_EMP = ? AND d.COD_CNT = ? AND d.COD_MOD = ? AND p.SITUACAO = 'A'"
    " ORDER BY p.SEQ";

// Writers into a row that appendRow() has just added (all null).
void putText(Column &c, size_t row, const QString &value)
{
    c.text[row] = value;
}

void putReal(Column &c, size_t row, double value)
{
    c.reals[row] = value;
    c.nulls[row] = 0;
}

void putInt(Column &c, size_t row, const QVariant &value)
{
    if (value.isNull())
        return; // appendRow left it null
    c.ints[row] = value.toLongLong();
    c.nulls[row] = 0;
}

void putOptionalReal(Column &c, size_t row, const std::optional<double> &value)
{
    if (value)
        putReal(c, row, *value);
}

std::optional<double> optionalReal(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
}

} // namespace

DataPacket Store::recuperaPrcDivida(const QString &empresa, const QString &cadastro,
                                    const QString &modulo, const QDate &today)
{
    DataPacket packet(debtListLayout());
    const auto company = parseCompanyCode(empresa);
    bool moduleOk = false;
    const int module = modulo.trimmed().toInt(&moduleOk);
    if (!company || !moduleOk)
        return packet;

    const CorrectionIndex &index = correctionIndex();
    QSqlQuery query =
        prepareQuery(db(), QString::fromLatin1(kOpenInstallments).arg(drivingJoin(db())));
    execPrepared(query, {*company, cadastro.trimmed(), module});

    while (query.next()) {
        InstallmentTerms terms;
        terms.dueDate = resolveDueDate(query.value(Q_VENCIMENTO), query.value(Q_VENC_DIAS), today);
        terms.tipo = query.value(Q_TIPO).toString();
        terms.original = query.value(Q_VRORIGINAL).toDouble();
        terms.costs = optionalReal(query.value(Q_VRCUSTA));
        terms.surcharge = optionalReal(query.value(Q_VRACRESCIMO));
        terms.discountPrincipalRate = query.value(Q_DESC_PRINCIPAL).toDouble();
        terms.discountCorrectionRate = query.value(Q_DESC_CORRECAO).toDouble();
        terms.discountFineRate = query.value(Q_DESC_MULTA).toDouble();
        terms.discountInterestRate = query.value(Q_DESC_JUROS).toDouble();
        const DebtAmounts a = computeDebtAmounts(terms, today, index);

        const size_t r = size_t(packet.appendRow());
        auto col = [&packet](DebtListColumn c) -> Column & { return packet.column(c); };
        putText(col(DL_MARCA), r, QStringLiteral("N"));
        // As the client shows it: due today or without a due date counts as overdue.
        const bool overdue = !terms.dueDate.isValid() || terms.dueDate <= today;
        putText(col(DL_VENC), r, overdue ? QStringLiteral("V") : QStringLiteral("A"));
        putText(col(DL_RECEITA), r, query.value(Q_RECEITA).toString().left(60));
        putText(col(DL_EXERCICIO), r, query.value(Q_EXERCICIO).toString().left(4));
        putInt(col(DL_PARCELA), r, query.value(Q_PARCELA));
        if (terms.dueDate.isValid())
            putInt(col(DL_VENCIMENTO), r, serialEpoch().daysTo(terms.dueDate));
        putText(col(DL_TIPO), r, terms.tipo.left(30));
        putReal(col(DL_VRORIGINAL), r, a.original);
        putReal(col(DL_VRCORRECAO), r, a.correction);
        putReal(col(DL_VRMULTA), r, a.fine);
        putReal(col(DL_VRJUROS), r, a.interest);
        putReal(col(DL_VRHONORARIOS), r, a.fees);
        putReal(col(DL_VRDESCONTO), r, a.discount);
        putReal(col(DL_VRTOTAL), r, a.total);
        putInt(col(DL_DIVIDA), r, query.value(Q_COD_DIV));
        putText(col(DL_CADASTRO), r, query.value(Q_COD_CNT).toString().left(25));
        putInt(col(DL_TP), r, query.value(Q_TP));
        putReal(col(DL_VRDESCOPRINCIPAL), r, a.discountPrincipal);
        putReal(col(DL_VRDESCOCORRECAO), r, a.discountCorrection);
        putReal(col(DL_VRDESCOMULTA), r, a.discountFine);
        putReal(col(DL_VRDESCOJUROS), r, a.discountInterest);
        putOptionalReal(col(DL_VRCUSTA), r, terms.costs);
        putOptionalReal(col(DL_VRACRESCIMO), r, terms.surcharge);
        putText(col(DL_SEGUNDAVIA), r, query.value(Q_SEGUNDAVIA).toString());
        putText(col(DL_BLOQUEADA), r, query.value(Q_BLOQUEADA).toString());
        putText(col(DL_SIMPLESNACIONAL), r, query.value(Q_SIMPLESNACIONAL).toString());
    }
    return packet;
}

} // namespace tavo::server
