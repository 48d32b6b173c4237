#pragma once

#include "shared/dataset/DataPacket.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

namespace tavo {

// The values a boleto request gives the lançamento record, by field name. The other 24
// fields of the table are never assigned and stay null.
struct LancamentoRecord
{
    QVariant COD_EMP_LAN;
    QVariant COD_LAN = -1;
    QVariant TP_LAN = 1;
    QVariant DATA_LAN;
    QVariant COD_CAD_LAN;
    QVariant COD_MOD_LAN = 1;
    QVariant VENCI_LAN;
    QVariant ESTORNADO_LAN = QStringLiteral("N");
    QVariant REQUE_LAN;
    QVariant FONE_LAN;
    QVariant RG_LAN;
    QVariant CNPJ_LAN;
    QVariant NPARCE_LAN = 1;
    QVariant TPCALC_LAN = QStringLiteral("01 - Parcelas Iguais");
    QVariant COD_BAIE_LAN;
    QVariant BAIRRO_LAN;
    QVariant COD_LOGE_LAN;
    QVariant LOGRA_LAN;
    QVariant NUMEROE_LAN;
    QVariant CEPE_LAN;
    QVariant COMPLEE_LAN;
    QVariant COD_CID_LAN;
    QVariant LOGIN_INC_LAN = QStringLiteral("QUARO");
    QVariant DTA_INC_LAN;

    // The 24 assigned fields with their values, in the order a request assigns them.
    QList<std::pair<QString, QVariant>> assignments() const;
};

// The values of one item record, one per field of the items table in its order.
struct ItemRecord
{
    QVariant COD_EMP_ITS;
    QVariant COD_DIV_ITS;
    QVariant PARCELA_ITS;
    QVariant TP_ITS;
    QVariant COD_LAN_ITS = -1;
    QVariant TP_LAN_ITS = 1;
    QVariant VALOR_ITS;
    QVariant CORRE_ITS;
    QVariant JUROS_ITS;
    QVariant MULTA_ITS;
    QVariant DESCO_ITS;
    QVariant ACRE_ITS;
    QVariant HONORA_ITS;
    QVariant CUSTA_ITS;
    QVariant LOGIN_INC_ITS = QStringLiteral("QUARO");
    QVariant DTA_INC_ITS;
    QVariant LOGIN_ALT_ITS;
    QVariant DTA_ALT_ITS;
    QVariant TP_PAR_TS;
    QVariant ANO_ITS;
    QVariant COD_MOD_ITS;
    QVariant SITUACAO_ITS;
    QVariant DESCOR_ITS;
    QVariant DESCOC_ITS;
    QVariant DESCOM_ITS;
    QVariant DESCOJ_ITS;

    // The 26 values in the items table's field order.
    QList<QVariant> values() const;
};

// Situation code of an item from the installment's TIPO (blanks trimmed, exact letters):
// 1 "DO EXERCICIO", 2 "DIVIDA ATIVA", 3 "DIVIDA AJUIZADA"; null for anything else.
QVariant situationCode(const QString &tipo);

// Reads one field of a debt-list row by name; a null value for a null field.
using DebtRowReader = std::function<QVariant(const QString &field)>;

// The one mapping from a debt-list row to the item record that asks for it: DIVIDA,
// PARCELA, TP and EXERCICIO as their text (null: empty text), every amount as a number (null:
// 0), the situation code from TIPO, and the server timestamp taken for this record.
ItemRecord itemFromDebtRow(int empresa, const DebtRowReader &row, const QVariant &modulo,
                           const QDateTime &dtaInc);

// A reader over row `row` of a debt-list packet.
DebtRowReader debtRowOf(const DataPacket &debts, int row);

// The request tables as packets, for callers that build them without a client dataset.
DataPacket lancamentoPacket(const LancamentoRecord &record);
void appendItem(DataPacket &items, const ItemRecord &record); // items: itensLayout()

} // namespace tavo
