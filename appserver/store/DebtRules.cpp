#include "store/DebtRules.h"

#include "store/CorrectionIndex.h"

#include <algorithm>
#include <cmath>

namespace tavo::server {

double roundToCents(double value)
{
    // The nudge keeps values like 1.005, stored as 1.00499999..., rounding up.
    const double cents = value * 100.0;
    return std::round(cents + std::copysign(1e-7, cents)) / 100.0;
}

int monthsLate(const QDate &dueDate, const QDate &today)
{
    if (!dueDate.isValid() || today <= dueDate)
        return 0;
    // Each date taken apart once: year(), month() and day() each work the whole date out.
    int dueYear, dueMonth, dueDay, year, month, day;
    dueDate.getDate(&dueYear, &dueMonth, &dueDay);
    today.getDate(&year, &month, &day);
    int months = (year - dueYear) * 12 + (month - dueMonth);
    if (day > dueDay)
        ++months;
    return std::max(months, 1);
}

bool isJudicialDebt(const QString &tipo)
{
    return tipo.trimmed().compare(QLatin1String("DIVIDA AJUIZADA"), Qt::CaseInsensitive) == 0;
}

DebtAmounts computeDebtAmounts(const InstallmentTerms &terms, const QDate &today,
                               const CorrectionIndex &index)
{
    return computeDebtAmounts(terms, isJudicialDebt(terms.tipo), today, index);
}

DebtAmounts computeDebtAmounts(const InstallmentTerms &terms, bool judicial, const QDate &today,
                               const CorrectionIndex &index)
{
    using namespace debt_rules;
    DebtAmounts a;
    a.original = roundToCents(terms.original);

    const bool late = terms.dueDate.isValid() && terms.dueDate < today;
    if (late) {
        const double factor = index.factor(terms.dueDate, today);
        a.correction = std::max(0.0, roundToCents(a.original * (factor - 1.0)));
        const double base = a.original + a.correction;
        const qint64 daysLate = terms.dueDate.daysTo(today);
        a.fine = roundToCents(base * std::min(kFinePerDay * double(daysLate), kFineCap));
        a.interest = roundToCents(base * kInterestPerMonth * monthsLate(terms.dueDate, today));
    }
    if (judicial)
        a.fees = roundToCents(kLegalFees * (a.original + a.correction + a.fine + a.interest));

    a.discountPrincipal = roundToCents(a.original * terms.discountPrincipalRate);
    a.discountCorrection = roundToCents(a.correction * terms.discountCorrectionRate);
    a.discountFine = roundToCents(a.fine * terms.discountFineRate);
    a.discountInterest = roundToCents(a.interest * terms.discountInterestRate);
    a.discount = roundToCents(a.discountPrincipal + a.discountCorrection + a.discountFine +
                              a.discountInterest);

    a.total = roundToCents(a.original + a.correction + a.fine + a.interest + a.fees +
                           terms.costs.value_or(0.0) + terms.surcharge.value_or(0.0) - a.discount);
    return a;
}

} // namespace tavo::server
