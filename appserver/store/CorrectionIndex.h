#pragma once

#include <QDate>
#include <QString>
#include <map>
#include <vector>

namespace tavo::server {

// Monthly monetary-correction index (table INDICE_CORRECAO): one value per month.
// Correction of an amount due in month A, as of month B, is amount * (I(B) / I(A) - 1).
// Months before the first or after the last entry take the nearest entry's value.
class CorrectionIndex
{
public:
    void set(int year, int month, double value);
    bool isEmpty() const { return m_values.empty(); }
    double valueAt(const QDate &date) const; // 1.0 when the table is empty
    double factor(const QDate &from, const QDate &to) const { return valueAt(to) / valueAt(from); }
    // Builds the table of months now rather than on first use, so that more than one thread
    // may then read the index at once.
    void prepareForReading() const;

private:
    std::map<int, double> m_values; // year * 12 + (month - 1) -> value
    // The same for every month from the first to the last, a gap taking the month before:
    // a debt list asks for two months per installment. Built on first use after a change or
    // by prepareForReading; an index belongs to one store, changed by one thread.
    mutable std::vector<double> m_byMonth;
};

struct IndexEntry
{
    int year;
    int month;
    double value;
};

// The series the demo database is filled with: 100.000000 in January 2000, then each
// month the previous value times (1 + rate), rate = 0.20% + 0.05% * (k mod 7), k being
// the number of months since January 2000, rounded to six decimals; up to December 2040.
std::vector<IndexEntry> demoIndexSeries();

} // namespace tavo::server
