#pragma once

#include "shared/dataset/ClientDataSet.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tavo {

// Field names of the debt list record, as the server sends them.
namespace DebtField {
inline const QString MARCA = QStringLiteral("MARCA");
inline const QString VENC = QStringLiteral("VENC");
inline const QString RECEITA = QStringLiteral("RECEITA");
inline const QString EXERCICIO = QStringLiteral("EXERCICIO");
inline const QString PARCELA = QStringLiteral("PARCELA");
inline const QString VENCIMENTO = QStringLiteral("VENCIMENTO");
inline const QString TIPO = QStringLiteral("TIPO");
inline const QString VRORIGINAL = QStringLiteral("VRORIGINAL");
inline const QString VRCORRECAO = QStringLiteral("VRCORRECAO");
inline const QString VRMULTA = QStringLiteral("VRMULTA");
inline const QString VRJUROS = QStringLiteral("VRJUROS");
inline const QString VRHONORARIOS = QStringLiteral("VRHONORARIOS");
inline const QString VRDESCONTO = QStringLiteral("VRDESCONTO");
inline const QString VRTOTAL = QStringLiteral("VRTOTAL");
inline const QString BLOQUEADA = QStringLiteral("BLOQUEADA");
inline const QString SIMPLESNACIONAL = QStringLiteral("SIMPLESNACIONAL");
} // namespace DebtField

// Declares the 26 fields of the debt list record (cdsVis) with their display formats.
// A packet that lacks any of them cannot be opened.
void declareDebtListFields(ClientDataSet &list);

// What the window shows about a freshly loaded list besides the rows themselves.
struct DebtListSummary
{
    QStringList years; // one entry per run of consecutive rows of the same fiscal year
    int parcelas = 0;
    int vencidas = 0;
    int aVencer = 0;
    double totalGeral = 0.0;
};

// Rewrites every row of the open list: MARCA "N", VENC "V" when `now` is strictly later than
// the start of the due day (or there is no due date), "A" otherwise. Gathers the years, the
// counters and the grand total over all rows. The views are refreshed once, at the end, with
// the first row current. A row whose EXERCICIO is no whole number raises EConvertError naming
// the row and the field, before any row is rewritten.
DebtListSummary prepareDebtList(ClientDataSet &list, const QDateTime &now);

// Delphi's Trim: drops leading and trailing characters whose code is below 33.
QString trimBlanks(const QString &text);

} // namespace tavo
