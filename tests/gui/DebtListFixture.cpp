/*
 * Builds a debt-list packet for GUI tests: each fixture row becomes one posted record in a client
 * dataset, and the dataset's data is returned. The fields come from the same declaration the debt
 * list uses. The seven amounts are the base amounts times the row's scale, and every other field
 * is either fixed or counted from the row's position.
 */
#include "DebtListFixture.h"

#include "debtwindow/DebtList.h"
#include "shared/dataset/ClientDataSet.h"

namespace tavo::test {

DataPacket debtListPacket(const QList<FixtureRow> &rows)
{
    ClientDataSet list;
    declareDebtListFields(list);
    list.createDataSet();
    const char *amountFields[7] = {"VRORIGINAL",   "VRCORRECAO", "VRMULTA", "VRJUROS",
                                   "VRHONORARIOS", "VRDESCONTO", "VRTOTAL"};
    // PARCELA counts rows from 1 and DIVIDA is 9000 plus it, so the third row is installment 3 of
    // debt 9003.
    int parcela = 0;
    for (const FixtureRow &row : rows) {
        list.append();
        // The server's own values of MARCA and VENC, which the load overwrites.
        list.fieldByName(u"MARCA").setAsString(QStringLiteral("S"));
        list.fieldByName(u"VENC").setAsString(QStringLiteral("X"));
        list.fieldByName(u"RECEITA").setAsString(QStringLiteral("TAXA ") + row.exercicio);
        list.fieldByName(u"EXERCICIO").setAsString(row.exercicio);
        list.fieldByName(u"PARCELA").setAsInteger(++parcela);
        // An invalid date leaves VENCIMENTO unset, so the row has no due date.
        if (row.vencimento.isValid())
            list.fieldByName(u"VENCIMENTO").setValue(row.vencimento);
        list.fieldByName(u"TIPO").setAsString(QStringLiteral("DIVIDA ATIVA"));
        // With scale 2, VRTOTAL is 230.5. Every base amount is a multiple of a quarter, so the
        // scaled amounts and their sums stay exact.
        for (int i = 0; i < 7; ++i)
            list.fieldByName(QString::fromLatin1(amountFields[i]))
                .setAsFloat(kBaseAmounts[i] * row.scale);
        list.fieldByName(u"DIVIDA").setAsInteger(9000 + parcela);
        list.fieldByName(u"CADASTRO").setAsString(QStringLiteral("9001"));
        list.fieldByName(u"TP").setAsInteger(1);
        list.fieldByName(u"SEGUNDAVIA").setAsString(QStringLiteral("N"));
        list.fieldByName(u"BLOQUEADA").setAsString(row.bloqueada);
        list.fieldByName(u"SIMPLESNACIONAL").setAsString(row.simplesNacional);
        list.post();
    }
    return list.data();
}

} // namespace tavo::test
