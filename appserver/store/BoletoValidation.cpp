#include "store/BoletoValidation.h"

#include "shared/common/Exceptions.h"
#include "store/BoletoLayouts.h"

#include <QSet>

namespace tavo::server {

namespace {

[[noreturn]] void refuse(const QString &reason)
{
    throw Exception(QStringLiteral("Boleto recusado: %1").arg(reason));
}

void checkLayout(const DataPacket &packet, const FieldDefs &layout, const QString &table)
{
    for (const FieldDef &expected : layout) {
        const int col = packet.indexOf(expected.name);
        if (col < 0)
            refuse(QStringLiteral("falta o campo %1 %2.").arg(expected.name, table));
        const FieldType got = packet.fields().at(col).type;
        if (got != expected.type)
            refuse(
                QStringLiteral("o campo %1 %2 deveria ser do tipo %3, mas veio do tipo %4.")
                    .arg(expected.name, table, fieldTypeName(expected.type), fieldTypeName(got)));
    }
}

bool isBlank(const DataPacket &p, int row, const char *field)
{
    const QVariant v = p.value(row, p.indexOf(QString::fromLatin1(field)));
    return v.isNull() || v.toString().trimmed().isEmpty();
}

} // namespace

void checkBoletoPackets(const DataPacket &lan, const DataPacket &itens)
{
    checkLayout(lan, lancamentoLayout(), QStringLiteral("nos dados do lançamento"));
    checkLayout(itens, itensLayout(), QStringLiteral("nos itens do boleto"));

    if (lan.rowCount() != 1)
        refuse(QStringLiteral("os dados do lançamento devem ter um registro, mas vieram %1.")
                   .arg(lan.rowCount()));
    if (isBlank(lan, 0, "COD_EMP_LAN"))
        refuse(QStringLiteral("o lançamento não informa a empresa (COD_EMP_LAN)."));
    if (isBlank(lan, 0, "COD_CAD_LAN"))
        refuse(
            QStringLiteral("o lançamento não informa o cadastro do contribuinte (COD_CAD_LAN)."));
    if (isBlank(lan, 0, "VENCI_LAN"))
        refuse(QStringLiteral("o lançamento não informa o vencimento do boleto (VENCI_LAN)."));
    if (itens.rowCount() == 0)
        refuse(QStringLiteral("nenhuma parcela foi informada para o boleto."));

    const int company = lan.value(0, lan.indexOf(u"COD_EMP_LAN")).toInt();
    QSet<QString> seen;
    for (int row = 0; row < itens.rowCount(); ++row) {
        const int item = row + 1;
        if (isBlank(itens, row, "COD_DIV_ITS") || isBlank(itens, row, "PARCELA_ITS") ||
            isBlank(itens, row, "TP_ITS"))
            refuse(QStringLiteral("o item %1 não informa dívida, parcela e tipo da parcela "
                                  "(COD_DIV_ITS, PARCELA_ITS, TP_ITS).")
                       .arg(item));
        const QVariant itemCompany = itens.value(row, itens.indexOf(u"COD_EMP_ITS"));
        if (itemCompany.isNull() || itemCompany.toInt() != company)
            refuse(QStringLiteral("o item %1 não é da empresa %2 do lançamento.")
                       .arg(item)
                       .arg(company));
        const int debt = itens.value(row, itens.indexOf(u"COD_DIV_ITS")).toInt();
        const int installment = itens.value(row, itens.indexOf(u"PARCELA_ITS")).toInt();
        const int tp = itens.value(row, itens.indexOf(u"TP_ITS")).toInt();
        const QString key = QStringLiteral("%1/%2/%3").arg(debt).arg(installment).arg(tp);
        if (seen.contains(key))
            refuse(QStringLiteral("a parcela %1 da dívida %2 aparece mais de uma vez.")
                       .arg(installment)
                       .arg(debt));
        seen.insert(key);
    }
}

void checkPayableDueDate(const QDate &dueDate, const QDate &today)
{
    const QString format = QStringLiteral("dd/MM/yyyy");
    if (!dueDate.isValid())
        refuse(QStringLiteral("o vencimento do boleto não é uma data válida."));
    if (dueDate < today)
        refuse(QStringLiteral("o vencimento %1 já passou. Escolha um vencimento a partir de hoje, "
                              "%2.")
                   .arg(dueDate.toString(format), today.toString(format)));
    if (today.daysTo(dueDate) > kMaxDaysAhead)
        refuse(QStringLiteral("o vencimento %1 está a mais de %2 dias de hoje. Escolha um "
                              "vencimento até %3.")
                   .arg(dueDate.toString(format))
                   .arg(kMaxDaysAhead)
                   .arg(today.addDays(kMaxDaysAhead).toString(format)));
}

} // namespace tavo::server
