/*
 * Turns the two boleto request records into dataset rows, and builds item records from debt-list
 * rows. A lançamento record reaches its packet by field name through assignments(). An item record
 * reaches its packet by column position through values(), so the order in values() has to follow
 * itensLayout(). itemFromDebtRow reads a debt row only through a DebtRowReader, and debtRowOf
 * supplies one over a DataPacket row.
 */
#include "shared/catalog/BoletoRequestRecords.h"

#include "shared/catalog/BoletoRequestLayouts.h"

namespace tavo {

QList<std::pair<QString, QVariant>> LancamentoRecord::assignments() const
{
    const auto f = [](const char *name, const QVariant &v) {
        return std::pair{QString::fromLatin1(name), v};
    };
    return {f("COD_EMP_LAN", COD_EMP_LAN),
            f("COD_LAN", COD_LAN),
            f("TP_LAN", TP_LAN),
            f("DATA_LAN", DATA_LAN),
            f("COD_CAD_LAN", COD_CAD_LAN),
            f("COD_MOD_LAN", COD_MOD_LAN),
            f("VENCI_LAN", VENCI_LAN),
            f("ESTORNADO_LAN", ESTORNADO_LAN),
            f("REQUE_LAN", REQUE_LAN),
            f("FONE_LAN", FONE_LAN),
            f("RG_LAN", RG_LAN),
            f("CNPJ_LAN", CNPJ_LAN),
            f("NPARCE_LAN", NPARCE_LAN),
            f("TPCALC_LAN", TPCALC_LAN),
            f("COD_BAIE_LAN", COD_BAIE_LAN),
            f("BAIRRO_LAN", BAIRRO_LAN),
            f("COD_LOGE_LAN", COD_LOGE_LAN),
            f("LOGRA_LAN", LOGRA_LAN),
            f("NUMEROE_LAN", NUMEROE_LAN),
            f("CEPE_LAN", CEPE_LAN),
            f("COMPLEE_LAN", COMPLEE_LAN),
            f("COD_CID_LAN", COD_CID_LAN),
            f("LOGIN_INC_LAN", LOGIN_INC_LAN),
            f("DTA_INC_LAN", DTA_INC_LAN)};
}

// Positional: appendItem writes element i into column i, so reordering this list shifts every
// later value into the wrong column.
QList<QVariant> ItemRecord::values() const
{
    return {COD_EMP_ITS, COD_DIV_ITS, PARCELA_ITS,   TP_ITS,       COD_LAN_ITS,   TP_LAN_ITS,
            VALOR_ITS,   CORRE_ITS,   JUROS_ITS,     MULTA_ITS,    DESCO_ITS,     ACRE_ITS,
            HONORA_ITS,  CUSTA_ITS,   LOGIN_INC_ITS, DTA_INC_ITS,  LOGIN_ALT_ITS, DTA_ALT_ITS,
            TP_PAR_TS,   ANO_ITS,     COD_MOD_ITS,   SITUACAO_ITS, DESCOR_ITS,    DESCOC_ITS,
            DESCOM_ITS,  DESCOJ_ITS};
}

QVariant situationCode(const QString &tipo)
{
    // Trimming makes " DIVIDA ATIVA " give 2, but the comparisons stay case-sensitive, so "divida
    // ativa" gives null.
    const QString t = tipo.trimmed();
    if (t == u"DO EXERCICIO")
        return 1;
    if (t == u"DIVIDA ATIVA")
        return 2;
    if (t == u"DIVIDA AJUIZADA")
        return 3;
    return QVariant();
}

ItemRecord itemFromDebtRow(int empresa, const DebtRowReader &row, const QVariant &modulo,
                           const QDateTime &dtaInc)
{
    // A null or absent field becomes an empty, non-null QString; debtRowOf returns null for a
    // field the packet lacks.
    const auto text = [&](const char *f) {
        const QVariant v = row(QString::fromLatin1(f));
        return v.isNull() ? QString() : v.toString();
    };
    // Null or absent amounts count as 0.0, so a row without VRJUROS still yields JUROS_ITS 0.
    const auto amount = [&](const char *f) {
        const QVariant v = row(QString::fromLatin1(f));
        return v.isNull() ? 0.0 : v.toDouble();
    };
    ItemRecord item;
    item.COD_EMP_ITS = empresa;
    item.COD_DIV_ITS = text("DIVIDA");
    item.PARCELA_ITS = text("PARCELA");
    item.TP_ITS = text("TP");
    item.VALOR_ITS = amount("VRORIGINAL");
    item.CORRE_ITS = amount("VRCORRECAO");
    item.JUROS_ITS = amount("VRJUROS");
    item.MULTA_ITS = amount("VRMULTA");
    item.DESCO_ITS = amount("VRDESCONTO");
    item.ACRE_ITS = amount("VRACRESCIMO");
    item.HONORA_ITS = amount("VRHONORARIOS");
    item.CUSTA_ITS = amount("VRCUSTA");
    item.DTA_INC_ITS = dtaInc;
    // TP is read a second time for TP_PAR_TS, so this field and TP_ITS always carry the same text.
    item.TP_PAR_TS = text("TP");
    item.ANO_ITS = text("EXERCICIO");
    item.COD_MOD_ITS = modulo;
    item.SITUACAO_ITS = situationCode(text("TIPO"));
    item.DESCOR_ITS = amount("VRDESCOPRINCIPAL");
    item.DESCOC_ITS = amount("VRDESCOCORRECAO");
    item.DESCOM_ITS = amount("VRDESCOMULTA");
    item.DESCOJ_ITS = amount("VRDESCOJUROS");
    return item;
}

DebtRowReader debtRowOf(const DataPacket &debts, int row)
{
    // The lambda holds debts by reference, so the reader must not be called after that packet is
    // gone.
    return [&debts, row](const QString &field) {
        const int col = debts.indexOf(field);
        return col < 0 ? QVariant() : debts.value(row, col);
    };
}

DataPacket lancamentoPacket(const LancamentoRecord &record)
{
    DataPacket lan(lancamentoLayout());
    const int row = lan.appendRow();
    // Each value is placed by looking its name up in the layout, so a name here must match a
    // lancamentoLayout() field exactly.
    for (const auto &[name, value] : record.assignments())
        lan.setValue(row, lan.indexOf(name), value);
    return lan;
}

void appendItem(DataPacket &items, const ItemRecord &record)
{
    // Adds one new row per call; items must already have the itensLayout() columns, since values
    // go in by index.
    const int row = items.appendRow();
    const QList<QVariant> values = record.values();
    for (int col = 0; col < values.size(); ++col)
        items.setValue(row, col, values[col]);
}

} // namespace tavo
