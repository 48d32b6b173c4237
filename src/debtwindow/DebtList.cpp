#include "DebtList.h"

#include "shared/common/Exceptions.h"
#include "shared/common/FormatSettings.h"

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

namespace {

// The column of a declared debt list field, of the kind it was declared with.
int declaredColumn(ClientDataSet &list, const QString &name, bool (*isKind)(FieldType))
{
    const Field field = list.fieldByName(name);
    if (!isKind(field.dataType()))
        throw EDatabaseError(
            QStringLiteral("%1: Field '%2' is not of its declared kind")
                .arg(list.name.isEmpty() ? QStringLiteral("ClientDataSet") : list.name, name));
    return field.index();
}

bool isDate(FieldType type)
{
    return type == FieldType::Date;
}

bool isFloat(FieldType type)
{
    return type == FieldType::Float;
}

} // namespace

DebtListSummary prepareDebtList(ClientDataSet &list, const QDateTime &now)
{
    DebtListSummary summary;
    summary.parcelas = list.recordCount();
    const int marca = declaredColumn(list, DebtField::MARCA, isTextType);
    const int venc = declaredColumn(list, DebtField::VENC, isTextType);
    const int exercicio = declaredColumn(list, DebtField::EXERCICIO, isTextType);
    const int vencimento = declaredColumn(list, DebtField::VENCIMENTO, isDate);
    const int vrTotal = declaredColumn(list, DebtField::VRTOTAL, isFloat);

    list.disableControls();
    const auto refreshOnce = qScopeGuard([&list] { list.enableControls(); });
    list.first(); // posts a pending edit

    // Straight over the columns, in the list's order. Everything is read first, so that a row
    // that cannot be read changes no row at all.
    const DataPacket &table = list.table();
    const Column &years = table.column(exercicio);
    const Column &dueDays = table.column(vencimento);
    const Column &totals = table.column(vrTotal);
    // A due date is midnight at the start of the due day: due today is already overdue.
    const qint64 today = serialEpoch().daysTo(now.date());
    const bool todayIsLate = now > QDateTime(now.date(), QTime(0, 0));
    // Every due state "V" or "A", by physical row, written as the rows are read.
    Column states;
    states.type = table.column(venc).type;
    const quint32 V = states.addText(QStringLiteral("V"));
    const quint32 A = states.addText(QStringLiteral("A"));
    states.codes.resize(size_t(summary.parcelas));
    quint32 yearCode = 0; // the last year read, by its code: the years come in runs
    bool haveYear = false;
    int year = 0;
    int previousYear = 0;
    for (int i = 0; i < summary.parcelas; ++i) {
        const size_t row = size_t(list.physicalRowOf(i));
        const QString &text = years.textAt(row);
        if (!haveYear || years.codes[row] != yearCode) {
            try {
                // No year reads as 0, as an empty field does.
                year = text.isNull() ? 0 : convertForField(text, FieldType::Integer, 0).toInt();
            } catch (const EConvertError &e) {
                throw convertErrorAt(i + 1, DebtField::EXERCICIO, e.message());
            }
            yearCode = years.codes[row];
            haveYear = true;
        }
        if (year != previousYear)
            summary.years.append(trimBlanks(text));
        previousYear = year;
        if (!totals.isNull(row))
            summary.totalGeral += totals.reals[row];
        const qint64 due = dueDays.ints[row];
        const bool overdue = dueDays.isNull(row) || due < today || (due == today && todayIsLate);
        states.codes[row] = overdue ? V : A;
        ++(overdue ? summary.vencidas : summary.aVencer);
    }

    // Every mark "N": whole columns, one refresh of the views.
    Column marks;
    marks.type = table.column(marca).type;
    const quint32 N = marks.addText(QStringLiteral("N"));
    marks.codes.assign(size_t(summary.parcelas), N);
    list.replaceColumn(marca, std::move(marks));
    list.replaceColumn(venc, std::move(states));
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
