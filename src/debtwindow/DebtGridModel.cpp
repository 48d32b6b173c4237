#include "DebtGridModel.h"

namespace tavo {

QList<GridColumn> DebtGridModel::debtColumns()
{
    const auto centre = Qt::AlignHCenter;
    const auto left = Qt::AlignLeft;
    const auto right = Qt::AlignRight;
    const auto col = [](const char *field, const QString &title, int width, Qt::Alignment alignment,
                        bool bold = false, QColor colour = {}) {
        return GridColumn{QString::fromLatin1(field), title, width, alignment, bold, colour};
    };
    return {
        col("MARCA", QStringLiteral("....."), 26, centre),
        col("VENC", QStringLiteral("....."), 26, centre),
        col("RECEITA", QStringLiteral("Receita"), 128, left),
        col("EXERCICIO", QStringLiteral("Exercício"), 49, centre),
        col("PARCELA", QStringLiteral("Parc."), 31, centre),
        col("VENCIMENTO", QStringLiteral("Vencimento"), 63, centre),
        col("TIPO", QStringLiteral("Tipo"), 114, left),
        col("VRTOTAL", QStringLiteral("Total"), 65, right, true),
        col("VRORIGINAL", QStringLiteral("V.Orig."), 52, right),
        col("VRCORRECAO", QStringLiteral("Correção"), 52, right),
        col("VRMULTA", QStringLiteral("Multa"), 52, right),
        col("VRJUROS", QStringLiteral("Juros"), 52, right),
        col("VRHONORARIOS", QStringLiteral("Honorários"), 57, right),
        // The column's font is red; the cell painting shows the values black.
        col("VRDESCONTO", QStringLiteral("Descontos"), 59, right, false, Qt::red),
        col("SIMPLESNACIONAL", QStringLiteral("Déb. SN"), 45, left),
    };
}

DebtGridModel::DebtGridModel(ClientDataSet &debtList, QObject *parent)
    : DataSetGridModel(debtList, debtColumns(), parent)
{
}

} // namespace tavo
