#pragma once

#include "shared/dataset/ClientDataSet.h"

#include <QString>

namespace tavo {

// The seven running totals of the marked rows.
struct MarkTotals
{
    double vOrig = 0, vCorr = 0, vMulta = 0, vJuros = 0, vHono = 0, vDescon = 0, vTotal = 0;

    bool operator==(const MarkTotals &) const = default;
};

// What a click on a row's mark cell did.
enum class MarkClick {
    Toggled,         // MARCA flipped, totals adjusted
    SimplesNacional, // refused: the clerk is told
    Blocked,         // refused silently
};

// The marking rules over the debt list. Each total moves by a row's amounts exactly when
// the row's MARCA turns from "N" to "S" (+) or back (-), and the bulk operations that rewrite
// every mark start the totals from zero, so the totals always equal the sums over the rows
// marked "S". Bulk operations refresh the views once, at the end, and leave the last row
// current; a closed list is left alone.
class MarkingRules
{
public:
    MarkingRules(ClientDataSet &list, MarkTotals &totals) : m_list(list), m_totals(totals) {}

    // Adds (check) or subtracts the current row's amounts.
    void addCurrentRow(bool check);
    // The clicked row: Simples Nacional rows are refused, blocked rows ignored.
    MarkClick toggleCurrent();
    void markAll();
    void unmarkAll();
    // Marks the unmarked rows whose VENC is `venc` ("V" overdue, "A" not yet due).
    void markDue(const QString &venc);
    // Marks (check) or unmarks the rows of one fiscal year.
    void markYear(const QString &year, bool check);

private:
    template <typename RowAction> void forEachRow(RowAction action);
    void setMark(Field &marca, const QString &value);

    ClientDataSet &m_list;
    MarkTotals &m_totals;
    Field m_amounts[7]; // the amount fields in the order of MarkTotals, found on first use
    bool m_amountsFound = false;
};

} // namespace tavo
