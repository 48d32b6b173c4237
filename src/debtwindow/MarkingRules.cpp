#include "MarkingRules.h"

#include "DebtList.h"

#include <QScopeGuard>

namespace tavo {

namespace {

const QString S = QStringLiteral("S");
const QString N = QStringLiteral("N");

} // namespace

void MarkingRules::addCurrentRow(bool check)
{
    if (!m_amountsFound) {
        const QString *names[7] = {&DebtField::VRORIGINAL,   &DebtField::VRCORRECAO,
                                   &DebtField::VRMULTA,      &DebtField::VRJUROS,
                                   &DebtField::VRHONORARIOS, &DebtField::VRDESCONTO,
                                   &DebtField::VRTOTAL};
        for (int i = 0; i < 7; ++i)
            m_amounts[i] = m_list.fieldByName(*names[i]);
        m_amountsFound = true;
    }
    double *totals[7] = {&m_totals.vOrig, &m_totals.vCorr,   &m_totals.vMulta, &m_totals.vJuros,
                         &m_totals.vHono, &m_totals.vDescon, &m_totals.vTotal};
    for (int i = 0; i < 7; ++i) {
        const double amount = m_amounts[i].asFloat();
        *totals[i] += check ? amount : -amount;
    }
}

void MarkingRules::setMark(Field &marca, const QString &value)
{
    m_list.edit();
    marca.setAsString(value);
    m_list.post();
}

template <typename RowAction> void MarkingRules::forEachRow(RowAction action)
{
    if (!m_list.active())
        return;
    m_list.disableControls();
    const auto refreshOnce = qScopeGuard([this] { m_list.enableControls(); });
    m_list.first();
    while (!m_list.eof()) {
        action();
        m_list.next();
    }
}

MarkClick MarkingRules::toggleCurrent()
{
    if (m_list.fieldByName(DebtField::SIMPLESNACIONAL).asString() == S)
        return MarkClick::SimplesNacional;
    if (m_list.fieldByName(DebtField::BLOQUEADA).asString() == S)
        return MarkClick::Blocked;
    Field marca = m_list.fieldByName(DebtField::MARCA);
    setMark(marca, marca.asString() == S ? N : S);
    addCurrentRow(marca.asString() == S);
    return MarkClick::Toggled;
}

void MarkingRules::markAll()
{
    if (!m_list.active())
        return; // no list (a load that failed): nothing to mark
    m_totals = MarkTotals{};
    Field marca = m_list.fieldByName(DebtField::MARCA);
    Field simples = m_list.fieldByName(DebtField::SIMPLESNACIONAL);
    forEachRow([&] {
        const QString sn = simples.asString();
        if (sn == N)
            setMark(marca, S);
        // A row of neither regime can only have been marked by a click; it stays marked and
        // counts, since the totals start again from zero.
        if (sn == N || (sn != S && marca.asString() == S))
            addCurrentRow(true);
    });
}

void MarkingRules::unmarkAll()
{
    if (!m_list.active())
        return; // no list (a load that failed): nothing to mark
    m_totals = MarkTotals{};
    Field marca = m_list.fieldByName(DebtField::MARCA);
    Field simples = m_list.fieldByName(DebtField::SIMPLESNACIONAL);
    forEachRow([&] {
        // Everything but Simples Nacional rows, so that no marked row outlives zero totals.
        if (simples.asString() != S && marca.asString() != N)
            setMark(marca, N);
    });
}

void MarkingRules::markDue(const QString &venc)
{
    if (!m_list.active())
        return;
    Field marca = m_list.fieldByName(DebtField::MARCA);
    Field simples = m_list.fieldByName(DebtField::SIMPLESNACIONAL);
    Field vencField = m_list.fieldByName(DebtField::VENC);
    forEachRow([&] {
        if (simples.asString() == N && vencField.asString() == venc && marca.asString() == N) {
            setMark(marca, S);
            addCurrentRow(true);
        }
    });
}

void MarkingRules::markYear(const QString &year, bool check)
{
    if (!m_list.active())
        return;
    Field marca = m_list.fieldByName(DebtField::MARCA);
    Field simples = m_list.fieldByName(DebtField::SIMPLESNACIONAL);
    Field exercicio = m_list.fieldByName(DebtField::EXERCICIO);
    const QString &from = check ? N : S;
    const QString &to = check ? S : N;
    forEachRow([&] {
        if (exercicio.asString() == year && simples.asString() == N && marca.asString() == from) {
            setMark(marca, to);
            addCurrentRow(check);
        }
    });
}

} // namespace tavo
