// Recording a boleto request: its lançamento and items, checked against the open
// installments and stored in one write transaction under a new debt number.
#include "shared/common/Exceptions.h"
#include "store/BoletoLayouts.h"
#include "store/BoletoValidation.h"
#include "store/Identifiers.h"
#include "store/SqlSupport.h"
#include "store/Store.h"
#include "store/StoredDates.h"

#include <QSqlQuery>
#include <QStringList>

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

// The installment's due date on `today` once it is checked to be open and the
// registration's; refuses otherwise.
QDate checkInstallment(QSqlQuery &query, int company, const QString &registration, int debt,
                       int installment, int tp, const QDate &today)
{
    execPrepared(query, {company, debt, installment, tp});
    if (!query.next())
        refuse(QStringLiteral("a parcela %1 (tipo %2) da dívida %3 não existe.")
                   .arg(installment)
                   .arg(tp)
                   .arg(debt));
    const QString situation = query.value(0).toString();
    const QString owner = query.value(1).toString();
    const QDate due = resolveDueDate(query.value(2), query.value(3), today);
    query.finish();
    if (situation == u"P")
        refuse(QStringLiteral("a parcela %1 da dívida %2 já foi paga.").arg(installment).arg(debt));
    if (situation != u"A")
        refuse(QStringLiteral("a parcela %1 da dívida %2 não está em aberto.")
                   .arg(installment)
                   .arg(debt));
    if (owner != registration)
        refuse(QStringLiteral("a parcela %1 da dívida %2 não pertence ao cadastro %3.")
                   .arg(installment)
                   .arg(debt)
                   .arg(registration));
    return due;
}

} // namespace

int Store::geraBoletoWeb(const DataPacket &lan, const DataPacket &itens, const QDate &today)
{
    checkBoletoPackets(lan, itens);
    const int company = lan.value(0, lan.indexOf(u"COD_EMP_LAN")).toInt();
    const QString registration = lan.value(0, lan.indexOf(u"COD_CAD_LAN")).toString().trimmed();

    WriteTransaction transaction(db());
    QSqlQuery companyQuery =
        prepareQuery(db(), QStringLiteral("SELECT 1 FROM EMPRESA WHERE COD_EMP = ?"));
    execPrepared(companyQuery, {company});
    if (!companyQuery.next())
        refuse(QStringLiteral("a empresa %1 não existe.").arg(company));
    companyQuery.finish();

    QSqlQuery installmentQuery = prepareQuery(
        db(), QStringLiteral(
                  "SELECT p.SITUACAO, d.COD_CNT, p.VENCIMENTO, p.VENC_DIAS"
                  " FROM PARCELA p JOIN DIVIDA d ON d.COD_EMP = p.COD_EMP AND d.COD_DIV = p.COD_DIV"
                  " WHERE p.COD_EMP = ? AND p.COD_DIV = ? AND p.PARCELA = ? AND p.TP = ?"));
    QList<QDate> dueDates;
    for (int row = 0; row < itens.rowCount(); ++row)
        dueDates << checkInstallment(
            installmentQuery, company, registration, itemInt(itens, row, "COD_DIV_ITS"),
            itemInt(itens, row, "PARCELA_ITS"), itemInt(itens, row, "TP_ITS"), today);

    QSqlQuery insertLan =
        prepareQuery(db(), insertSql(QStringLiteral("LANCAMENTO"), {QStringLiteral("GERADO_EM")},
                                     lancamentoLayout()));
    execPrepared(insertLan, QVariantList{toStoredDateTime(QDateTime::currentDateTime())} +
                                layoutValues(lan, 0, lancamentoLayout()));
    const int number = insertLan.lastInsertId().toInt();

    QSqlQuery insertItem =
        prepareQuery(db(), insertSql(QStringLiteral("LANCAMENTO_ITEM"),
                                     {QStringLiteral("BOLETO_DIV"), QStringLiteral("ITEM"),
                                      QStringLiteral("VENC_PARCELA")},
                                     itensLayout()));
    for (int row = 0; row < itens.rowCount(); ++row)
        execPrepared(insertItem, QVariantList{number, row + 1, toStoredDate(dueDates[row])} +
                                     layoutValues(itens, row, itensLayout()));
    transaction.commit();
    return number;
}

} // namespace tavo::server
