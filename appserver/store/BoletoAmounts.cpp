/*
 * Compares the amounts a client sent for one item row with the server's own amounts, component by
 * component, and words the first mismatch for the clerk in Brazilian money format. A fixed table
 * pairs each items-layout field with a readable name and a member pointer into either ItemAmounts
 * or its DebtAmounts. amountDifference walks that table in order and uses money to show both
 * values.
 */
#include "store/BoletoAmounts.h"

#include <cmath>

namespace tavo::server {

namespace {

struct Component
{
    const char *field; // in the items layout
    const char *name;  // as the clerk reads it
    // Each entry sets exactly one of these two pointers: extra reads from ItemAmounts itself, debt
    // from its debt member.
    double ItemAmounts::*extra = nullptr;
    double DebtAmounts::*debt = nullptr;
};

const Component kComponents[] = {
    {"VALOR_ITS", "valor original", nullptr, &DebtAmounts::original},
    {"CORRE_ITS", "correção", nullptr, &DebtAmounts::correction},
    {"MULTA_ITS", "multa", nullptr, &DebtAmounts::fine},
    {"JUROS_ITS", "juros", nullptr, &DebtAmounts::interest},
    {"HONORA_ITS", "honorários", nullptr, &DebtAmounts::fees},
    {"CUSTA_ITS", "custas", &ItemAmounts::costs, nullptr},
    {"ACRE_ITS", "acréscimo", &ItemAmounts::surcharge, nullptr},
    {"DESCO_ITS", "desconto", nullptr, &DebtAmounts::discount},
    {"DESCOR_ITS", "desconto do principal", nullptr, &DebtAmounts::discountPrincipal},
    {"DESCOC_ITS", "desconto da correção", nullptr, &DebtAmounts::discountCorrection},
    {"DESCOM_ITS", "desconto da multa", nullptr, &DebtAmounts::discountFine},
    {"DESCOJ_ITS", "desconto dos juros", nullptr, &DebtAmounts::discountInterest},
};

// "R$ 1.234,56" for sensible values; anything else as it came, so the clerk sees the oddity.
QString money(double value)
{
    // Non-finite or very large values skip the cents formatting and appear as QString::number
    // writes them.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        return QString::number(value, 'g', 6);
    const qint64 cents = std::llround(std::fabs(value) * 100.0);
    QString units = QString::number(cents / 100);
    // Example: 1234567.891 gives 123456789 cents and units "1234567". Dots go in at positions 4
    // and then 1, giving "1.234.567" and finally "R$ 1.234.567,89".
    for (qsizetype i = units.size() - 3; i > 0; i -= 3)
        units.insert(i, u'.');
    // The minus sign is left out when the value rounds to zero cents, so -0.004 shows as R$ 0,00.
    return QStringLiteral("%1R$ %2,%3")
        .arg(value < 0 && cents != 0 ? QStringLiteral("-") : QString(), units,
             QString::number(cents % 100).rightJustified(2, u'0'));
}

} // namespace

QString amountDifference(const DataPacket &itens, int row, const ItemAmounts &server)
{
    for (const Component &c : kComponents) {
        const QVariant sent = itens.value(row, itens.indexOf(QString::fromLatin1(c.field)));
        const double client = sent.isNull() ? 0.0 : sent.toDouble();
        const double ours = c.extra ? server.*(c.extra) : server.debt.*(c.debt);
        // Written so that NaN, which compares false with everything, counts as a difference.
        if (!(std::isfinite(client) && std::fabs(client - ours) <= kAmountTolerance + 1e-9))
            return QStringLiteral("%1 de %2 no pedido, %3 pelo cálculo de hoje")
                .arg(QString::fromUtf8(c.name), money(client), money(ours));
    }
    return QString();
}

} // namespace tavo::server
