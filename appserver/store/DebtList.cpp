// The open installments of a registration, as the client's debt list.
#include "shared/common/FormatSettings.h"
#include "store/DebtListLayout.h"
#include "store/DebtRules.h"
#include "store/Identifiers.h"
#include "store/SqlSupport.h"
#include "store/SqliteRows.h"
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
    c.setText(row, value);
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

// A row of kOpenInstallments as Qt SQL gives it (PostgreSQL).
struct QtRow
{
    const QSqlQuery &q;
    QVariant value(int c) const { return q.value(c); }
    QString text(int c) const { return q.value(c).toString(); }
    double real(int c) const { return q.value(c).toDouble(); }
    std::optional<double> optionalReal(int c) const
    {
        const QVariant v = q.value(c);
        return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
    }
};

// The same row read straight from SQLite.
struct SqliteRow
{
    const SqliteRows &q;
    QVariant value(int c) const { return q.value(c); }
    QString text(int c) const { return q.text(c); }
    double real(int c) const { return q.real(c); }
    std::optional<double> optionalReal(int c) const
    {
        return q.isNull(c) ? std::nullopt : std::optional<double>(q.real(c));
    }
};

template <class Row>
void appendInstallment(DataPacket &packet, const Row &row, const QDate &today,
                       const CorrectionIndex &index)
{
    InstallmentTerms terms;
    terms.dueDate = resolveDueDate(row.value(Q_VENCIMENTO), row.value(Q_VENC_DIAS), today);
    terms.tipo = row.text(Q_TIPO);
    terms.original = row.real(Q_VRORIGINAL);
    terms.costs = row.optionalReal(Q_VRCUSTA);
    terms.surcharge = row.optionalReal(Q_VRACRESCIMO);
    terms.discountPrincipalRate = row.real(Q_DESC_PRINCIPAL);
    terms.discountCorrectionRate = row.real(Q_DESC_CORRECAO);
    terms.discountFineRate = row.real(Q_DESC_MULTA);
    terms.discountInterestRate = row.real(Q_DESC_JUROS);
    const DebtAmounts a = computeDebtAmounts(terms, today, index);

    const size_t r = size_t(packet.appendRow());
    auto col = [&packet](DebtListColumn c) -> Column & { return packet.column(c); };
    putText(col(DL_MARCA), r, QStringLiteral("N"));
    // As the client shows it: due today or without a due date counts as overdue.
    const bool overdue = !terms.dueDate.isValid() || terms.dueDate <= today;
    putText(col(DL_VENC), r, overdue ? QStringLiteral("V") : QStringLiteral("A"));
    putText(col(DL_RECEITA), r, row.text(Q_RECEITA).left(60));
    putText(col(DL_EXERCICIO), r, row.text(Q_EXERCICIO).left(4));
    putInt(col(DL_PARCELA), r, row.value(Q_PARCELA));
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
    putInt(col(DL_DIVIDA), r, row.value(Q_COD_DIV));
    putText(col(DL_CADASTRO), r, row.text(Q_COD_CNT).left(25));
    putInt(col(DL_TP), r, row.value(Q_TP));
    putReal(col(DL_VRDESCOPRINCIPAL), r, a.discountPrincipal);
    putReal(col(DL_VRDESCOCORRECAO), r, a.discountCorrection);
    putReal(col(DL_VRDESCOMULTA), r, a.discountFine);
    putReal(col(DL_VRDESCOJUROS), r, a.discountInterest);
    putOptionalReal(col(DL_VRCUSTA), r, terms.costs);
    putOptionalReal(col(DL_VRACRESCIMO), r, terms.surcharge);
    putText(col(DL_SEGUNDAVIA), r, row.text(Q_SEGUNDAVIA));
    putText(col(DL_BLOQUEADA), r, row.text(Q_BLOQUEADA));
    putText(col(DL_SIMPLESNACIONAL), r, row.text(Q_SIMPLESNACIONAL));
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
    const QString sql = QString::fromLatin1(kOpenInstallments).arg(drivingJoin(db()));
    if (sqlite3 *handle = SqliteRows::handleOf(db())) {
        SqliteRows rows(handle, sql.toUtf8().constData());
        rows.bind(1, qint64(*company));
        rows.bind(2, cadastro.trimmed());
        rows.bind(3, qint64(module));
        while (rows.next())
            appendInstallment(packet, SqliteRow{rows}, today, index);
        return packet;
    }
    QSqlQuery query = prepareQuery(db(), sql);
    execPrepared(query, {*company, cadastro.trimmed(), module});
    while (query.next())
        appendInstallment(packet, QtRow{query}, today, index);
    return packet;
}

} // namespace tavo::server
