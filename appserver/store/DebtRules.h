#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace tavo::server {

class CorrectionIndex;

// What the database keeps of an open installment that the amounts depend on.
struct InstallmentTerms
{
    QDate dueDate; // invalid: no due date
    QString tipo;  // "DO EXERCICIO", "DIVIDA ATIVA", "DIVIDA AJUIZADA"
    double original = 0.0;
    std::optional<double> costs;     // custas; none when the installment has none
    std::optional<double> surcharge; // acréscimo
    // Discount rates granted on each part (0.5 = 50%), e.g. by a debt-relief program.
    double discountPrincipalRate = 0.0;
    double discountCorrectionRate = 0.0;
    double discountFineRate = 0.0;
    double discountInterestRate = 0.0;
};

// The amounts of one installment as of a day, each rounded to cents.
struct DebtAmounts
{
    double original = 0.0;
    double correction = 0.0;
    double fine = 0.0;
    double interest = 0.0;
    double fees = 0.0;
    double discountPrincipal = 0.0;
    double discountCorrection = 0.0;
    double discountFine = 0.0;
    double discountInterest = 0.0;
    double discount = 0.0; // sum of the four discounts
    double total = 0.0;
};

// The municipal rules (see docs/data.md):
//   charges begin the day after the due date; nothing is charged without a due date;
//   correction = original * (index of today's month / index of the due month - 1)
//   fine       = (original + correction) * min(0.33% per day late, 20%)
//   interest   = (original + correction) * 1% per month or part of a month late
//   fees       = 10% of (original + correction + fine + interest) on DIVIDA AJUIZADA
//   discounts  = each part times its discount rate
//   total      = original + correction + fine + interest + fees + costs + surcharge - discount
namespace debt_rules {
inline constexpr double kFinePerDay = 0.0033;
inline constexpr double kFineCap = 0.20;
inline constexpr double kInterestPerMonth = 0.01;
inline constexpr double kLegalFees = 0.10;
} // namespace debt_rules

DebtAmounts computeDebtAmounts(const InstallmentTerms &terms, const QDate &today,
                               const CorrectionIndex &index);
// The same with the TIPO already judged (isJudicialDebt; terms.tipo is not looked at), for
// a list that judges each of its few distinct TIPOs once.
DebtAmounts computeDebtAmounts(const InstallmentTerms &terms, bool judicial, const QDate &today,
                               const CorrectionIndex &index);

// Months late, a started month counting as a whole one: due 15/01, today 16/01 -> 1;
// today 15/02 -> 1; today 16/02 -> 2. Zero when not late.
int monthsLate(const QDate &dueDate, const QDate &today);

// Half away from zero, to cents.
double roundToCents(double value);

// TIPO compared without surrounding blanks and regardless of letter case, so that
// " DIVIDA ATIVA " and "divida ajuizada" are charged as the kinds they name.
bool isJudicialDebt(const QString &tipo);

} // namespace tavo::server
