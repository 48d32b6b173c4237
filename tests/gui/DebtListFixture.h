#pragma once

#include "shared/dataset/DataPacket.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tavo::test {

// One installment of a hand-made debt list. Amounts are the row's base amounts times
// `scale`, all exact in binary, so that sums compare exactly.
struct FixtureRow
{
    QString exercicio;
    QDate vencimento; // null: no due date
    double scale = 1;
    QString bloqueada = QStringLiteral("N");
    QString simplesNacional = QStringLiteral("N");
};

// The base amounts of a fixture row, in the order of the seven totals.
inline constexpr double kBaseAmounts[7] = {100.0, 8.0, 2.5, 1.25, 4.0, 0.5, 115.25};

// A debt list packet with every field of the debt list record.
DataPacket debtListPacket(const QList<FixtureRow> &rows);

} // namespace tavo::test
