#include "DebtList.h"

#include "shared/common/Exceptions.h"

#include <QScopeGuard>

#include <vector>

namespace tavo {

void declareDebtListFields(ClientDataSet &list)
{
    using T = FieldType;
    list.fieldDefs().clear();
    list.addFieldDef(DebtField::MARCA, T::String, 1);
    list.addFieldDef(DebtField::VENC, T::FixedChar, 1, true);
    list.addFieldDef(DebtField::RECEITA, T::String, 60);
    list.addFieldDef(DebtField::EXERCICIO, T::String, 4);
    list.addFieldDef(DebtField::PARCELA, T::Integer);
    list.addFieldDef(DebtField::VENCIMENTO, T::Date);
    list.addFieldDef(DebtField::TIPO, T::String, 30);
    list.addFieldDef(DebtField::VRORIGINAL, T::Float);
    list.addFieldDef(DebtField::VRCORRECAO, T::Float);
    list.addFieldDef(DebtField::VRMULTA, T::Float);
    list.addFieldDef(DebtField::VRJUROS, T::Float);
    list.addFieldDef(DebtField::VRHONORARIOS, T::Float);
    list.addFieldDef(DebtField::VRDESCONTO, T::Float);
    list.addFieldDef(DebtField::VRTOTAL, T::Float);
    list.addFieldDef(QStringLiteral("DIVIDA"), T::Integer);
    list.addFieldDef(QStringLiteral("CADASTRO"), T::String, 25);
    list.addFieldDef(QStringLiteral("TP"), T::Integer);
    list.addFieldDef(QStringLiteral("VRDESCOPRINCIPAL"), T::Float);
    list.addFieldDef(QStringLiteral("VRDESCOCORRECAO"), T::Float);
    list.addFieldDef(QStringLiteral("VRDESCOMULTA"), T::Float);
    list.addFieldDef(QStringLiteral("VRDESCOJUROS"), T::Float);
    list.addFieldDef(QStringLiteral("VRCUSTA"), T::Float);
    list.addFieldDef(QStringLiteral("VRACRESCIMO"), T::Float);
    list.addFieldDef(QStringLiteral("SEGUNDAVIA"), T::String, 1);
    list.addFieldDef(DebtField::BLOQUEADA, T::String, 1);
    list.addFieldDef(DebtField::SIMPLESNACIONAL, T::String, 1);

    // Fine and interest keep three decimals on screen; every other amount two.
    for (const QString &name :
         {DebtField::VRORIGINAL, DebtField::VRCORRECAO, DebtField::VRHONORARIOS,
          DebtField::VRDESCONTO, DebtField::VRTOTAL, QStringLiteral("VRDESCOPRINCIPAL"),
          QStringLiteral("VRDESCOCORRECAO"), QStringLiteral("VRDESCOMULTA"),
          QStringLiteral("VRDESCOJUROS"), QStringLiteral("VRCUSTA"), QStringLiteral("VRACRESCIMO")})
        list.setDisplayFormat(name, QStringLiteral("0.00"));
    list.setDisplayFormat(DebtField::VRMULTA, QStringLiteral("0.000"));
    list.setDisplayFormat(DebtField::VRJUROS, QStringLiteral("0.000"));
}

DebtListSummary prepareDebtList(ClientDataSet &list, const QDateTime &now)
{
    DebtListSummary summary;
    summary.parcelas = list.recordCount();

    Field marca = list.fieldByName(DebtField::MARCA);
    Field venc = list.fieldByName(DebtField::VENC);
    Field exercicio = list.fieldByName(DebtField::EXERCICIO);
    Field vencimento = list.fieldByName(DebtField::VENCIMENTO);
    Field vrTotal = list.fieldByName(DebtField::VRTOTAL);
    const QString N = QStringLiteral("N");
    const QString V = QStringLiteral("V");
    const QString A = QStringLiteral("A");

    list.disableControls();
    const auto refreshOnce = qScopeGuard([&list] { list.enableControls(); });

    // Everything is read first, so that a row that cannot be read changes no row at all.
    std::vector<bool> overdue;
    overdue.reserve(size_t(summary.parcelas));
    list.first();
    int previousYear = 0;
    while (!list.eof()) {
        int year = 0;
        try {
            year = exercicio.asInteger();
        } catch (const EConvertError &e) {
            throw convertErrorAt(list.recNo(), DebtField::EXERCICIO, e.message());
        }
        if (year != previousYear)
            summary.years.append(trimBlanks(exercicio.asString()));
        previousYear = year;
        summary.totalGeral += vrTotal.asFloat();
        // A due date is midnight at the start of the due day: due today is already overdue.
        const bool late = vencimento.isNull() || now > QDateTime(vencimento.asDate(), QTime(0, 0));
        overdue.push_back(late);
        ++(late ? summary.vencidas : summary.aVencer);
        list.next();
    }

    list.first();
    for (const bool late : overdue) {
        list.edit();
        marca.setAsString(N);
        venc.setAsString(late ? V : A);
        list.post();
        list.next();
    }
    list.first();
    return summary;
}

QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() < 33)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() < 33)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace tavo
