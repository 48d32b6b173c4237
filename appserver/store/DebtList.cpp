// The open installments of a registration, as the client's debt list.
#include "shared/common/FormatSettings.h"
#include "shared/wire/WireFormat.h"
#include "store/DebtListLayout.h"
#include "store/DebtRules.h"
#include "store/Identifiers.h"
#include "store/SqlSupport.h"
#include "store/SqliteRows.h"
#include "store/Store.h"
#include "store/StoredDates.h"

#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <deque>
#include <vector>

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
    Q_SIMPLESNACIONAL,
    Q_SEQ
};

// No ORDER BY: the rows are put in listing order here (see listingOrder), which costs a
// fraction of what SQLite's sorter takes to carry whole rows through a temporary b-tree.
const char *const kOpenInstallments =
    "SELECT d.RECEITA, d.EXERCICIO, p.PARCELA, p.VENCIMENTO, p.VENC_DIAS, p.TIPO,"
    " p.VRORIGINAL, p.VRCUSTA, p.VRACRESCIMO, p.DESC_PRINCIPAL, p.DESC_CORRECAO,"
    " p.DESC_MULTA, p.DESC_JUROS, p.COD_DIV, d.COD_CNT, p.TP, p.SEGUNDAVIA, p.BLOQUEADA,"
    " p.SIMPLESNACIONAL, p.SEQ"
    " FROM DIVIDA d %1 PARCELA p ON p.COD_EMP = d.COD_EMP AND p.COD_DIV = d.COD_DIV"
    " WHERE d.COD_EMP = ? AND d.COD_CNT = ? AND d.COD_MOD = ? AND p.SITUACAO = 'A'";

// One open installment as read, with its amounts as of the day. The list keeps them in a
// deque: it grows in small blocks that the next call reuses, where a vector would copy
// itself at each doubling into fresh pages of its own.
struct Installment
{
    qint64 seq = 0;
    QString receita, exercicio, cadastro, segundaVia, bloqueada, simplesNacional;
    std::optional<qint64> parcela, divida, tp;
    InstallmentTerms terms;
    DebtAmounts amounts;
};

// A row of kOpenInstallments as Qt SQL gives it (PostgreSQL).
struct QtRow
{
    const QSqlQuery &q;
    bool isNull(int c) const { return q.isNull(c); }
    std::optional<qint64> integer(int c) const
    {
        const QVariant v = q.value(c);
        return v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong());
    }
    QString text(int c) const { return q.value(c).toString(); }
    double real(int c) const { return q.value(c).toDouble(); }
    QDate date(int c) const { return fromStoredDate(q.value(c)); }
};

// The same row read straight from SQLite.
struct SqliteRow
{
    SqliteRows &q;
    bool isNull(int c) const { return q.isNull(c); }
    std::optional<qint64> integer(int c) const
    {
        return q.isNull(c) ? std::nullopt : std::optional<qint64>(q.integer(c));
    }
    QString text(int c) const { return q.sharedText(c); }
    double real(int c) const { return q.real(c); }
    QDate date(int c) const
    {
        // Stored dates are "yyyy-MM-dd" text: read without a QString on the way; anything
        // else goes the general way.
        const QByteArrayView b = q.bytes(c);
        qint64 day = 0;
        if (readIsoDateText(b.data(), b.size(), day))
            return serialEpoch().addDays(day);
        return fromStoredDate(q.value(c));
    }
};

template <class Row>
Installment readInstallment(const Row &row, const QDate &today, const CorrectionIndex &index)
{
    Installment i;
    InstallmentTerms &terms = i.terms;
    // The calendar date when there is one, else today plus the day offset, else none.
    if (!row.isNull(Q_VENCIMENTO))
        terms.dueDate = row.date(Q_VENCIMENTO);
    else if (const auto days = row.integer(Q_VENC_DIAS))
        terms.dueDate = today.addDays(*days);
    terms.tipo = row.text(Q_TIPO);
    terms.original = row.real(Q_VRORIGINAL);
    if (!row.isNull(Q_VRCUSTA))
        terms.costs = row.real(Q_VRCUSTA);
    if (!row.isNull(Q_VRACRESCIMO))
        terms.surcharge = row.real(Q_VRACRESCIMO);
    terms.discountPrincipalRate = row.real(Q_DESC_PRINCIPAL);
    terms.discountCorrectionRate = row.real(Q_DESC_CORRECAO);
    terms.discountFineRate = row.real(Q_DESC_MULTA);
    terms.discountInterestRate = row.real(Q_DESC_JUROS);
    i.amounts = computeDebtAmounts(terms, today, index);

    i.seq = row.integer(Q_SEQ).value_or(0);
    i.receita = row.text(Q_RECEITA);
    i.exercicio = row.text(Q_EXERCICIO);
    i.cadastro = row.text(Q_COD_CNT);
    i.segundaVia = row.text(Q_SEGUNDAVIA);
    i.bloqueada = row.text(Q_BLOQUEADA);
    i.simplesNacional = row.text(Q_SIMPLESNACIONAL);
    i.parcela = row.integer(Q_PARCELA);
    i.divida = row.integer(Q_COD_DIV);
    i.tp = row.integer(Q_TP);
    return i;
}

// Positions in `list` by SEQ; rows of equal SEQ keep the order they were read in.
std::vector<size_t> listingOrder(const std::deque<Installment> &list)
{
    std::vector<size_t> order(list.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto bySeq = [&list](size_t a, size_t b) { return list[a].seq < list[b].seq; };
    // Usually read in listing order already: then there is nothing to sort.
    if (!std::is_sorted(order.begin(), order.end(), bySeq))
        std::stable_sort(order.begin(), order.end(), bySeq);
    return order;
}

// Writers into a row of a packet just sized (all null).
void putText(Column &c, size_t row, const QString &value)
{
    c.setText(row, value);
}

void putReal(Column &c, size_t row, double value)
{
    c.reals[row] = value;
    c.nulls[row] = 0;
}

void putInt(Column &c, size_t row, const std::optional<qint64> &value)
{
    if (!value)
        return; // left null
    c.ints[row] = *value;
    c.nulls[row] = 0;
}

void putOptionalReal(Column &c, size_t row, const std::optional<double> &value)
{
    if (value)
        putReal(c, row, *value);
}

void writeInstallment(std::array<Column *, DL_COLUMN_COUNT> &cols, size_t r, const Installment &i,
                      const QDate &today)
{
    const InstallmentTerms &terms = i.terms;
    const DebtAmounts &a = i.amounts;
    auto col = [&cols](DebtListColumn c) -> Column & { return *cols[c]; };
    putText(col(DL_MARCA), r, QStringLiteral("N"));
    // As the client shows it: due today or without a due date counts as overdue.
    const bool overdue = !terms.dueDate.isValid() || terms.dueDate <= today;
    putText(col(DL_VENC), r, overdue ? QStringLiteral("V") : QStringLiteral("A"));
    putText(col(DL_RECEITA), r, i.receita.left(60));
    putText(col(DL_EXERCICIO), r, i.exercicio.left(4));
    putInt(col(DL_PARCELA), r, i.parcela);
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
    putInt(col(DL_DIVIDA), r, i.divida);
    putText(col(DL_CADASTRO), r, i.cadastro.left(25));
    putInt(col(DL_TP), r, i.tp);
    putReal(col(DL_VRDESCOPRINCIPAL), r, a.discountPrincipal);
    putReal(col(DL_VRDESCOCORRECAO), r, a.discountCorrection);
    putReal(col(DL_VRDESCOMULTA), r, a.discountFine);
    putReal(col(DL_VRDESCOJUROS), r, a.discountInterest);
    putOptionalReal(col(DL_VRCUSTA), r, terms.costs);
    putOptionalReal(col(DL_VRACRESCIMO), r, terms.surcharge);
    putText(col(DL_SEGUNDAVIA), r, i.segundaVia);
    putText(col(DL_BLOQUEADA), r, i.bloqueada);
    putText(col(DL_SIMPLESNACIONAL), r, i.simplesNacional);
}

// The packet sized once for the whole list, then filled in listing order.
void writeList(DataPacket &packet, const std::deque<Installment> &list, const QDate &today)
{
    packet.resize(int(list.size()));
    std::array<Column *, DL_COLUMN_COUNT> cols;
    for (int c = 0; c < DL_COLUMN_COUNT; ++c)
        cols[size_t(c)] = &packet.column(c);
    size_t r = 0;
    for (const size_t i : listingOrder(list))
        writeInstallment(cols, r++, list[i], today);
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
    std::deque<Installment> list;
    if (sqlite3 *handle = SqliteRows::handleOf(db())) {
        SqliteRows rows(handle, sql.toUtf8().constData());
        rows.bind(1, qint64(*company));
        rows.bind(2, cadastro.trimmed());
        rows.bind(3, qint64(module));
        while (rows.next())
            list.push_back(readInstallment(SqliteRow{rows}, today, index));
    } else {
        QSqlQuery query = prepareQuery(db(), sql);
        execPrepared(query, {*company, cadastro.trimmed(), module});
        while (query.next())
            list.push_back(readInstallment(QtRow{query}, today, index));
    }
    writeList(packet, list, today);
    return packet;
}

} // namespace tavo::server
