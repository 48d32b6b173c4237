// Recording a boleto request: its lançamento and items, checked against the open
// installments and the server's own amounts, and stored in one write transaction under a
// new debt number, or answered with the number of the live boleto it repeats.
#include "shared/common/Exceptions.h"
#include "store/BoletoAmounts.h"
#include "store/BoletoLayouts.h"
#include "store/BoletoValidation.h"
#include "store/Identifiers.h"
#include "store/SqlSupport.h"
#include "store/Store.h"
#include "store/StoredDates.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <algorithm>

namespace tavo::server {

namespace {

[[noreturn]] void refuse(const QString &reason)
{
    throw Exception(QStringLiteral("Boleto recusado: %1").arg(reason));
}

QVariant storedValue(const DataPacket &packet, int row, int col)
{
    const QVariant v = packet.value(row, col);
    switch (packet.fields().at(col).type) {
    case FieldType::Date:
        return toStoredDate(v.toDate());
    case FieldType::DateTime:
        return toStoredDateTime(v.toDateTime());
    default:
        return v;
    }
}

// The layout's values of one row, in layout order, whatever order the packet has.
QVariantList layoutValues(const DataPacket &packet, int row, const FieldDefs &layout)
{
    QVariantList values;
    values.reserve(layout.size());
    for (const FieldDef &f : layout)
        values << storedValue(packet, row, packet.indexOf(f.name));
    return values;
}

QString insertSql(const QString &table, const QStringList &ownColumns, const FieldDefs &layout)
{
    QStringList columns = ownColumns;
    for (const FieldDef &f : layout)
        columns << f.name;
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

int itemInt(const DataPacket &itens, int row, const char *field)
{
    return itens.value(row, itens.indexOf(QString::fromLatin1(field))).toInt();
}

struct Installment
{
    int debt = 0;
    int installment = 0;
    int tp = 0;
    QDate dueDate; // on the day of the request
    ItemAmounts amounts;
};

const char *const kInstallmentSql =
    "SELECT p.SITUACAO, d.COD_CNT, p.VENCIMENTO, p.VENC_DIAS, p.TIPO, p.VRORIGINAL, p.VRCUSTA,"
    " p.VRACRESCIMO, p.DESC_PRINCIPAL, p.DESC_CORRECAO, p.DESC_MULTA, p.DESC_JUROS"
    " FROM PARCELA p JOIN DIVIDA d ON d.COD_EMP = p.COD_EMP AND d.COD_DIV = p.COD_DIV"
    " WHERE p.COD_EMP = ? AND p.COD_DIV = ? AND p.PARCELA = ? AND p.TP = ?";

// The installment with its amounts on `today`, once it is checked to be open and the
// registration's; refuses otherwise.
Installment checkInstallment(QSqlQuery &query, int company, const QString &registration,
                             Installment in, const QDate &today, const CorrectionIndex &index)
{
    execPrepared(query, {company, in.debt, in.installment, in.tp});
    if (!query.next())
        refuse(QStringLiteral("a parcela %1 (tipo %2) da dívida %3 não existe.")
                   .arg(in.installment)
                   .arg(in.tp)
                   .arg(in.debt));
    const QString situation = query.value(0).toString();
    const QString owner = query.value(1).toString();
    InstallmentTerms terms;
    terms.dueDate = resolveDueDate(query.value(2), query.value(3), today);
    terms.tipo = query.value(4).toString();
    terms.original = query.value(5).toDouble();
    if (!query.value(6).isNull())
        terms.costs = query.value(6).toDouble();
    if (!query.value(7).isNull())
        terms.surcharge = query.value(7).toDouble();
    terms.discountPrincipalRate = query.value(8).toDouble();
    terms.discountCorrectionRate = query.value(9).toDouble();
    terms.discountFineRate = query.value(10).toDouble();
    terms.discountInterestRate = query.value(11).toDouble();
    query.finish();
    if (situation == u"P")
        refuse(QStringLiteral("a parcela %1 da dívida %2 já foi paga.")
                   .arg(in.installment)
                   .arg(in.debt));
    if (situation != u"A")
        refuse(QStringLiteral("a parcela %1 da dívida %2 não está em aberto.")
                   .arg(in.installment)
                   .arg(in.debt));
    if (owner != registration)
        refuse(QStringLiteral("a parcela %1 da dívida %2 não pertence ao cadastro %3.")
                   .arg(in.installment)
                   .arg(in.debt)
                   .arg(registration));
    in.dueDate = terms.dueDate;
    in.amounts.debt = computeDebtAmounts(terms, today, index);
    in.amounts.costs = terms.costs.value_or(0.0);
    in.amounts.surcharge = terms.surcharge.value_or(0.0);
    return in;
}

// What a repeat of the request matches: company, registration, due date and the set of
// installments, in a fixed order.
QString requestKey(int company, const QString &registration, const QDate &dueDate,
                   QList<Installment> installments)
{
    std::sort(installments.begin(), installments.end(), [](const auto &a, const auto &b) {
        return std::tie(a.debt, a.installment, a.tp) < std::tie(b.debt, b.installment, b.tp);
    });
    QStringList parts;
    for (const Installment &i : installments)
        parts << QStringLiteral("%1/%2/%3").arg(i.debt).arg(i.installment).arg(i.tp);
    return QStringLiteral("%1|%2|%3|%4")
        .arg(company)
        .arg(registration, dueDate.toString(Qt::ISODate), parts.join(QLatin1Char(',')));
}

QVariantList serverAmounts(const Installment &i)
{
    const DebtAmounts &a = i.amounts.debt;
    return {a.original,           a.correction,   a.fine,
            a.interest,           a.fees,         i.amounts.costs,
            i.amounts.surcharge,  a.discount,     a.discountPrincipal,
            a.discountCorrection, a.discountFine, a.discountInterest,
            roundToCents(a.total)};
}

const QStringList kServerAmountColumns = {
    QStringLiteral("VRORIGINAL"),       QStringLiteral("VRCORRECAO"),
    QStringLiteral("VRMULTA"),          QStringLiteral("VRJUROS"),
    QStringLiteral("VRHONORARIOS"),     QStringLiteral("VRCUSTA"),
    QStringLiteral("VRACRESCIMO"),      QStringLiteral("VRDESCONTO"),
    QStringLiteral("VRDESCOPRINCIPAL"), QStringLiteral("VRDESCOCORRECAO"),
    QStringLiteral("VRDESCOMULTA"),     QStringLiteral("VRDESCOJUROS"),
    QStringLiteral("VRTOTAL")};

} // namespace

int Store::geraBoletoWeb(const DataPacket &lan, const DataPacket &itens, const QDate &today)
{
    return geraBoletoWeb(lan, itens, QDateTime(today, QTime(12, 0)));
}

int Store::geraBoletoWeb(const DataPacket &lan, const DataPacket &itens, const QDateTime &now,
                         const PrintableCheck &printable)
{
    checkBoletoPackets(lan, itens);
    // On PostgreSQL several nodes store boletos at once and the database's constraints
    // decide between them: a request that lost a race for an installment (or for its own
    // repeat) is run again from the start, and then sees the winner's boleto, which it
    // supersedes or answers. SQLite's write lock queues the writers instead.
    constexpr int kTries = 20;
    for (int attempt = 1;; ++attempt) {
        try {
            return storeBoleto(lan, itens, now, printable);
        } catch (const WriteConflict &) {
            // A pause of a few milliseconds, longer each time and different per request, so
            // that the losers of one race do not meet again at once.
            QThread::msleep(1 + QRandomGenerator::global()->bounded(5 * attempt));
            if (attempt >= kTries)
                throw Exception(QStringLiteral("Boleto recusado: o banco de dados está ocupado "
                                               "com pedidos das mesmas parcelas; tente de novo."));
        }
    }
}

int Store::storeBoleto(const DataPacket &lan, const DataPacket &itens, const QDateTime &now,
                       const PrintableCheck &printable)
{
    const QDate today = now.date();
    const int company = lan.value(0, lan.indexOf(u"COD_EMP_LAN")).toInt();
    const QString registration = lan.value(0, lan.indexOf(u"COD_CAD_LAN")).toString().trimmed();
    const QDate dueDate = lan.value(0, lan.indexOf(u"VENCI_LAN")).toDate();
    checkPayableDueDate(dueDate, today);

    const CorrectionIndex &index = correctionIndex();
    WriteTransaction transaction(db());
    QSqlQuery companyQuery =
        prepareQuery(db(), QStringLiteral("SELECT PADRAOGUIA_EMP FROM EMPRESA WHERE COD_EMP = ?"));
    execPrepared(companyQuery, {company});
    if (!companyQuery.next())
        refuse(QStringLiteral("a empresa %1 não existe.").arg(company));
    const int tipoGuia = tipoGuiaOf(companyQuery.value(0).toString());
    companyQuery.finish();

    // Every installment is checked before any amount, so that a wrong installment is
    // named as such rather than as a changed amount.
    QSqlQuery installmentQuery = prepareQuery(db(), QString::fromLatin1(kInstallmentSql));
    QList<Installment> installments;
    for (int row = 0; row < itens.rowCount(); ++row)
        installments << checkInstallment(installmentQuery, company, registration,
                                         Installment{itemInt(itens, row, "COD_DIV_ITS"),
                                                     itemInt(itens, row, "PARCELA_ITS"),
                                                     itemInt(itens, row, "TP_ITS"),
                                                     {},
                                                     {}},
                                         today, index);
    for (int row = 0; row < itens.rowCount(); ++row) {
        const QString difference = amountDifference(itens, row, installments[row].amounts);
        if (!difference.isEmpty())
            refuse(QStringLiteral("os valores da lista de débitos mudaram desde a consulta "
                                  "(parcela %1 da dívida %2: %3). Consulte os débitos "
                                  "novamente e gere o boleto outra vez.")
                       .arg(installments[row].installment)
                       .arg(installments[row].debt)
                       .arg(difference));
    }

    // The same request again while its boleto is live and not yet due: that boleto.
    const QString key = requestKey(company, registration, dueDate, installments);
    QSqlQuery repeat =
        prepareQuery(db(), QStringLiteral("SELECT BOLETO_DIV FROM LANCAMENTO WHERE CHAVE_PEDIDO = ?"
                                          " AND SUBSTITUIDO_POR IS NULL AND VENCI_LAN >= ?"));
    execPrepared(repeat, {key, toStoredDate(today)});
    if (repeat.next())
        return repeat.value(0).toInt(); // the transaction rolls back: nothing written
    repeat.finish();

    const QString generatedAt = toStoredDateTime(now).toString();
    QStringList ownColumns = {QStringLiteral("GERADO_EM"), QStringLiteral("TIPOGUIA"),
                              QStringLiteral("CHAVE_PEDIDO")};
    QVariantList ownValues = {generatedAt, tipoGuia, key};
    int number = 0;
    if (dialectOf(db()) == Dialect::PostgreSQL) {
        // The sequence every node draws from; a number drawn by a request that does not
        // commit is skipped, never given twice.
        QSqlQuery next = prepareQuery(db(), QStringLiteral("SELECT nextval('BOLETO_NUMERO')"));
        execPrepared(next);
        next.next();
        number = next.value(0).toInt();
        next.finish();
        ownColumns.prepend(QStringLiteral("BOLETO_DIV"));
        ownValues.prepend(number);
    }
    QSqlQuery insertLan =
        prepareQuery(db(), insertSql(QStringLiteral("LANCAMENTO"), ownColumns, lancamentoLayout()));
    execPrepared(insertLan, ownValues + layoutValues(lan, 0, lancamentoLayout()));
    if (number == 0)
        number = insertLan.lastInsertId().toInt();

    // Each live boleto that holds one of these installments is superseded by this one; a
    // trigger retires its items, and the store's unique index on live items refuses a
    // second live boleto for an installment whatever happens here.
    QSqlQuery supersede = prepareQuery(
        db(), QStringLiteral("UPDATE LANCAMENTO SET SUBSTITUIDO_POR = ?, SUBSTITUIDO_EM = ?"
                             " WHERE SUBSTITUIDO_POR IS NULL AND BOLETO_DIV IN"
                             " (SELECT BOLETO_DIV FROM LANCAMENTO_ITEM WHERE VIVO = 1"
                             " AND COD_EMP_ITS = ? AND COD_DIV_ITS = ? AND PARCELA_ITS = ?"
                             " AND TP_ITS = ?)"));
    for (const Installment &i : installments)
        execPrepared(supersede, {number, generatedAt, company, i.debt, i.installment, i.tp});

    QSqlQuery insertItem = prepareQuery(
        db(), insertSql(QStringLiteral("LANCAMENTO_ITEM"),
                        QStringList{QStringLiteral("BOLETO_DIV"), QStringLiteral("ITEM"),
                                    QStringLiteral("VENC_PARCELA"), QStringLiteral("VIVO")} +
                            kServerAmountColumns,
                        itensLayout()));
    for (int row = 0; row < itens.rowCount(); ++row)
        execPrepared(insertItem,
                     QVariantList{number, row + 1, toStoredDate(installments[row].dueDate), 1} +
                         serverAmounts(installments[row]) +
                         layoutValues(itens, row, itensLayout()));

    // Read back as _RecuperaBoletoQUARO will read it. A boleto the store does not give back
    // as the company's (something in the database moved it) is never drawn, only answered
    // with an empty packet, so there is nothing to check.
    if (printable)
        if (const auto stored = readBoleto(company, number))
            if (const QString pix = printable(*stored); !pix.isEmpty()) {
                QSqlQuery setPix = prepareQuery(
                    db(),
                    QStringLiteral("UPDATE LANCAMENTO SET PIX_BRCODE = ? WHERE BOLETO_DIV = ?"));
                execPrepared(setPix, {pix, number});
            }
    transaction.commit();
    return number;
}

} // namespace tavo::server
