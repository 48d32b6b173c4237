// The open installments of a registration, as the client's debt list.
#include "shared/common/FormatSettings.h"
#include "shared/common/SecondThread.h"
#include "shared/wire/WireFormat.h"
#include "store/DebtListLayout.h"
#include "store/DebtRules.h"
#include "store/Identifiers.h"
#include "store/SqlSupport.h"
#include "store/SqliteRows.h"
#include "store/Store.h"
#include "store/StoredDates.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>
#include <array>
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

// The texts of one column of the read, each distinct one kept once and known by a code from
// 1 (0: null). The same codes serve the packet's column, whose pool is these texts.
class ReadTexts
{
public:
    quint32 code(const char *utf8, qsizetype size)
    {
        if (!utf8)
            return 0;
        const QByteArrayView bytes(utf8, size);
        // A column mostly repeats the row above.
        if (m_lastCode && bytes == QByteArrayView(m_lastBytes))
            return m_lastCode;
        const auto found = m_byBytes.constFind(QByteArray::fromRawData(utf8, size));
        if (found != m_byBytes.cend())
            return remember(found.key(), *found);
        m_texts.push_back(QString::fromUtf8(utf8, size));
        const auto c = quint32(m_texts.size());
        // Bounded, so that a column of distinct texts cannot grow the map at will; such
        // texts just take a code each.
        if (m_byBytes.size() < kMostLookedUp)
            return remember(m_byBytes.insert(QByteArray(utf8, size), c).key(), c);
        return c;
    }
    quint32 code(const QString &text)
    {
        if (text.isNull())
            return 0;
        const QByteArray utf8 = text.toUtf8();
        return code(utf8.constData(), utf8.size());
    }
    const std::vector<QString> &texts() const { return m_texts; }

private:
    static constexpr qsizetype kMostLookedUp = 4096;
    quint32 remember(const QByteArray &bytes, quint32 c)
    {
        m_lastBytes = bytes;
        m_lastCode = c;
        return c;
    }
    std::vector<QString> m_texts;
    QHash<QByteArray, quint32> m_byBytes;
    QByteArray m_lastBytes;
    quint32 m_lastCode = 0;
};

// One open installment as read: plain values, its texts as codes of their column.
struct InstallmentRow
{
    qint64 seq = 0;
    qint64 parcela = 0, divida = 0, tp = 0;
    qint64 dueDay = 0; // serial day of the due date, when there is one
    double original = 0.0, costs = 0.0, surcharge = 0.0;
    double discountPrincipalRate = 0.0, discountCorrectionRate = 0.0;
    double discountFineRate = 0.0, discountInterestRate = 0.0;
    quint32 receita = 0, exercicio = 0, cadastro = 0, tipo = 0;
    quint32 segundaVia = 0, bloqueada = 0, simplesNacional = 0;
    bool hasParcela = false, hasDivida = false, hasTp = false, hasDueDate = false;
    bool hasCosts = false, hasSurcharge = false;
};

// The texts of the read, by the column they go to.
struct ReadColumns
{
    ReadTexts receita, exercicio, cadastro, tipo, segundaVia, bloqueada, simplesNacional;
};

// The rows in blocks that the next read reuses: a single array would copy itself at each
// doubling into fresh pages of its own.
class InstallmentRows
{
public:
    InstallmentRow &add()
    {
        if (m_size % kBlock == 0)
            m_blocks.emplace_back().reserve(kBlock);
        ++m_size;
        return m_blocks.back().emplace_back();
    }
    const InstallmentRow &operator[](size_t i) const { return m_blocks[i / kBlock][i % kBlock]; }
    size_t size() const { return m_size; }

private:
    static constexpr size_t kBlock = 256;
    std::vector<std::vector<InstallmentRow>> m_blocks;
    size_t m_size = 0;
};

// A row of kOpenInstallments as Qt SQL gives it (PostgreSQL).
struct QtRow
{
    const QSqlQuery &q;
    bool isNull(int c) const { return q.isNull(c); }
    qint64 integer(int c) const { return q.value(c).toLongLong(); }
    quint32 text(ReadTexts &texts, int c) const { return texts.code(q.value(c).toString()); }
    double real(int c) const { return q.value(c).toDouble(); }
    QDate date(int c) const { return fromStoredDate(q.value(c)); }
};

// The same row read straight from SQLite.
struct SqliteRow
{
    SqliteRows &q;
    bool isNull(int c) const { return q.isNull(c); }
    qint64 integer(int c) const { return q.integer(c); }
    quint32 text(ReadTexts &texts, int c) const
    {
        const QByteArrayView b = q.bytes(c); // no data for null, some for an empty text
        return texts.code(b.data(), b.size());
    }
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
void readInstallment(const Row &row, InstallmentRow &i, ReadColumns &texts, const QDate &today)
{
    // The calendar date when there is one, else today plus the day offset, else none.
    QDate due;
    if (!row.isNull(Q_VENCIMENTO))
        due = row.date(Q_VENCIMENTO);
    else if (!row.isNull(Q_VENC_DIAS))
        due = today.addDays(row.integer(Q_VENC_DIAS));
    i.hasDueDate = due.isValid();
    if (i.hasDueDate)
        i.dueDay = serialEpoch().daysTo(due);
    i.tipo = row.text(texts.tipo, Q_TIPO);
    i.original = row.real(Q_VRORIGINAL);
    i.hasCosts = !row.isNull(Q_VRCUSTA);
    if (i.hasCosts)
        i.costs = row.real(Q_VRCUSTA);
    i.hasSurcharge = !row.isNull(Q_VRACRESCIMO);
    if (i.hasSurcharge)
        i.surcharge = row.real(Q_VRACRESCIMO);
    i.discountPrincipalRate = row.real(Q_DESC_PRINCIPAL);
    i.discountCorrectionRate = row.real(Q_DESC_CORRECAO);
    i.discountFineRate = row.real(Q_DESC_MULTA);
    i.discountInterestRate = row.real(Q_DESC_JUROS);

    i.seq = row.isNull(Q_SEQ) ? 0 : row.integer(Q_SEQ);
    i.receita = row.text(texts.receita, Q_RECEITA);
    i.exercicio = row.text(texts.exercicio, Q_EXERCICIO);
    i.cadastro = row.text(texts.cadastro, Q_COD_CNT);
    i.segundaVia = row.text(texts.segundaVia, Q_SEGUNDAVIA);
    i.bloqueada = row.text(texts.bloqueada, Q_BLOQUEADA);
    i.simplesNacional = row.text(texts.simplesNacional, Q_SIMPLESNACIONAL);
    i.hasParcela = !row.isNull(Q_PARCELA);
    i.parcela = i.hasParcela ? row.integer(Q_PARCELA) : 0;
    i.hasDivida = !row.isNull(Q_COD_DIV);
    i.divida = i.hasDivida ? row.integer(Q_COD_DIV) : 0;
    i.hasTp = !row.isNull(Q_TP);
    i.tp = i.hasTp ? row.integer(Q_TP) : 0;
}

// Positions in `list` by SEQ; rows of equal SEQ keep the order they were read in.
std::vector<size_t> listingOrder(const InstallmentRows &list)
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

// A packet's text column takes the read texts as its pool, cut to the field's size: the
// read codes are then its codes.
void takeTexts(Column &column, const ReadTexts &texts, qsizetype longest)
{
    column.pool.reserve(texts.texts().size());
    for (const QString &text : texts.texts())
        column.pool.push_back(longest > 0 ? text.left(longest) : text);
}

// Everything the fill of a row needs, read-only once set up: rows of the packet may then
// be filled by more than one thread.
struct ListFill
{
    const InstallmentRows &list;
    const std::vector<size_t> &order;
    std::array<Column *, DL_COLUMN_COUNT> cols;
    std::vector<bool> judicialTipo; // by TIPO code
    QDate today;
    qint64 todayDay;
    const CorrectionIndex &index;

    void putReal(DebtListColumn c, size_t r, double value) const
    {
        cols[c]->reals[r] = value;
        cols[c]->nulls[r] = 0;
    }
    void putInt(DebtListColumn c, size_t r, bool has, qint64 value) const
    {
        if (!has)
            return; // left null
        cols[c]->ints[r] = value;
        cols[c]->nulls[r] = 0;
    }

    // Rows [begin, end) of the packet, in listing order.
    void rows(size_t begin, size_t end) const
    {
        for (size_t r = begin; r < end; ++r)
            row(r, list[order[r]]);
    }

    void row(size_t r, const InstallmentRow &i) const
    {
        InstallmentTerms terms;
        if (i.hasDueDate)
            terms.dueDate = serialEpoch().addDays(i.dueDay);
        terms.original = i.original;
        if (i.hasCosts)
            terms.costs = i.costs;
        if (i.hasSurcharge)
            terms.surcharge = i.surcharge;
        terms.discountPrincipalRate = i.discountPrincipalRate;
        terms.discountCorrectionRate = i.discountCorrectionRate;
        terms.discountFineRate = i.discountFineRate;
        terms.discountInterestRate = i.discountInterestRate;
        const DebtAmounts a = computeDebtAmounts(terms, judicialTipo[i.tipo], today, index);

        cols[DL_MARCA]->codes[r] = kMarkN;
        // As the client shows it: due today or without a due date counts as overdue.
        const bool overdue = !i.hasDueDate || i.dueDay <= todayDay;
        cols[DL_VENC]->codes[r] = overdue ? kStateV : kStateA;
        cols[DL_RECEITA]->codes[r] = i.receita;
        cols[DL_EXERCICIO]->codes[r] = i.exercicio;
        putInt(DL_PARCELA, r, i.hasParcela, i.parcela);
        putInt(DL_VENCIMENTO, r, i.hasDueDate, i.dueDay);
        cols[DL_TIPO]->codes[r] = i.tipo;
        putReal(DL_VRORIGINAL, r, a.original);
        putReal(DL_VRCORRECAO, r, a.correction);
        putReal(DL_VRMULTA, r, a.fine);
        putReal(DL_VRJUROS, r, a.interest);
        putReal(DL_VRHONORARIOS, r, a.fees);
        putReal(DL_VRDESCONTO, r, a.discount);
        putReal(DL_VRTOTAL, r, a.total);
        putInt(DL_DIVIDA, r, i.hasDivida, i.divida);
        cols[DL_CADASTRO]->codes[r] = i.cadastro;
        putInt(DL_TP, r, i.hasTp, i.tp);
        putReal(DL_VRDESCOPRINCIPAL, r, a.discountPrincipal);
        putReal(DL_VRDESCOCORRECAO, r, a.discountCorrection);
        putReal(DL_VRDESCOMULTA, r, a.discountFine);
        putReal(DL_VRDESCOJUROS, r, a.discountInterest);
        if (i.hasCosts)
            putReal(DL_VRCUSTA, r, i.costs);
        if (i.hasSurcharge)
            putReal(DL_VRACRESCIMO, r, i.surcharge);
        cols[DL_SEGUNDAVIA]->codes[r] = i.segundaVia;
        cols[DL_BLOQUEADA]->codes[r] = i.bloqueada;
        cols[DL_SIMPLESNACIONAL]->codes[r] = i.simplesNacional;
    }

    // The codes of the mark and due-state texts, whose pools writeList sets up.
    static constexpr quint32 kMarkN = 1;
    static constexpr quint32 kStateV = 1;
    static constexpr quint32 kStateA = 2;
};

// Below this many rows the list is filled by one thread: starting a second costs more than
// it saves.
constexpr size_t kRowsForTwoFillers = 1024;

// The packet sized once for the whole list, then filled in listing order: the amounts of
// a large list are worked out by two threads, each on its half of the rows.
void writeList(DataPacket &packet, const InstallmentRows &list, ReadColumns &texts,
               const QDate &today, const CorrectionIndex &index)
{
    packet.resize(int(list.size()));
    const std::vector<size_t> order = listingOrder(list);
    ListFill fill{list, order, {}, {}, today, serialEpoch().daysTo(today), index};
    for (int c = 0; c < DL_COLUMN_COUNT; ++c)
        fill.cols[size_t(c)] = &packet.column(c);
    fill.cols[DL_MARCA]->pool = {QStringLiteral("N")};
    fill.cols[DL_VENC]->pool = {QStringLiteral("V"), QStringLiteral("A")};
    takeTexts(*fill.cols[DL_RECEITA], texts.receita, 60);
    takeTexts(*fill.cols[DL_EXERCICIO], texts.exercicio, 4);
    takeTexts(*fill.cols[DL_TIPO], texts.tipo, 30);
    takeTexts(*fill.cols[DL_CADASTRO], texts.cadastro, 25);
    takeTexts(*fill.cols[DL_SEGUNDAVIA], texts.segundaVia, 0);
    takeTexts(*fill.cols[DL_BLOQUEADA], texts.bloqueada, 0);
    takeTexts(*fill.cols[DL_SIMPLESNACIONAL], texts.simplesNacional, 0);
    fill.judicialTipo.assign(texts.tipo.texts().size() + 1, false);
    for (size_t k = 0; k < texts.tipo.texts().size(); ++k)
        fill.judicialTipo[k + 1] = isJudicialDebt(texts.tipo.texts()[k]);
    // The index's month table is built now, before threads read it.
    index.prepareForReading();

    const size_t rows = list.size();
    const size_t half = rows / 2;
    std::future<void> secondHalf;
    if (rows >= kRowsForTwoFillers)
        secondHalf = onSecondThread([&fill, half, rows] { fill.rows(half, rows); });
    fill.rows(0, secondHalf.valid() ? half : rows);
    if (secondHalf.valid())
        secondHalf.get();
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
    InstallmentRows list;
    ReadColumns texts;
    if (sqlite3 *handle = SqliteRows::handleOf(db())) {
        SqliteRows rows(handle, sql.toUtf8().constData());
        rows.bind(1, qint64(*company));
        rows.bind(2, cadastro.trimmed());
        rows.bind(3, qint64(module));
        while (rows.next())
            readInstallment(SqliteRow{rows}, list.add(), texts, today);
    } else {
        QSqlQuery query = prepareQuery(db(), sql);
        execPrepared(query, {*company, cadastro.trimmed(), module});
        while (query.next())
            readInstallment(QtRow{query}, list.add(), texts, today);
    }
    writeList(packet, list, texts, today, index);
    return packet;
}

} // namespace tavo::server
