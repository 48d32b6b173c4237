#pragma once

#include "shared/dataset/DataPacket.h"
#include "store/DebtRules.h"

#include <QString>

namespace tavo::server {

// What the server charges for one installment of a boleto on the day it is made: the
// debt rules' amounts plus the installment's costs and surcharge.
struct ItemAmounts
{
    DebtAmounts debt;
    double costs = 0.0;
    double surcharge = 0.0;
};

// The most a component of a request may differ from the server's value: one centavo.
inline constexpr double kAmountTolerance = 0.01;

// The first component of item `row` of the request whose value differs from the server's
// by more than kAmountTolerance (a missing value counts as 0; one that is not a finite
// number always differs), as a sentence for the clerk; empty when every one agrees.
QString amountDifference(const DataPacket &itens, int row, const ItemAmounts &server);

} // namespace tavo::server
