/*
 * Builds, once, a table from the server-method catalog macros that records, for each method, which
 * parameters are integers sent as text. argumentKindName uses it to report the proxy's kind
 * instead of the wire kind in messages. Each catalog row expands through TAVO_CALL_ROW into an
 * entry keyed "Class.Method" with one bool per parameter. Each Dir_Kind pair maps to true only for
 * In IntText.
 */
#include "ArgumentKinds.h"

#include "shared/catalog/CatalogMacros.h"
#include "shared/catalog/ServerMethods.def"

#include <QHash>

namespace tavo::call {

namespace {

// Only the parameters whose proxy kind differs from their wire kind.
#define TAVO_CALL_INTTEXT_In_IntText(Name) true,
// Each Dir_Kind pair the catalog uses needs a macro here. A pair without one would leave an
// undefined name inside the list.
#define TAVO_CALL_INTTEXT_In_String(Name) false,
#define TAVO_CALL_INTTEXT_InOut_String(Name) false,
#define TAVO_CALL_INTTEXT_In_Integer(Name) false,
#define TAVO_CALL_INTTEXT_InOut_Integer(Name) false,
#define TAVO_CALL_INTTEXT_In_Boolean(Name) false,
#define TAVO_CALL_INTTEXT_In_Double(Name) false,
#define TAVO_CALL_INTTEXT_InOut_Double(Name) false,
#define TAVO_CALL_INTTEXT_In_Currency(Name) false,
#define TAVO_CALL_INTTEXT_In_DateTime(Name) false,
#define TAVO_CALL_INTTEXT_In_Variant(Name) false,
#define TAVO_CALL_INTTEXT_In_DataSet(Name) false,
#define TAVO_CALL_INTTEXT_In_JSONArray(Name) false,
#define TAVO_CALL_INTTEXT(Dir, Kind, Name) TAVO_CALL_INTTEXT_##Dir##_##Kind(Name)
// The key built from the class and method names must equal MethodInfo::commandText, or the lookup
// in argumentKindName finds no row.
#define TAVO_CALL_ROW(C, Name, R, N, ...)                                                          \
    rows.insert(QStringLiteral(#C "." #Name),                                                      \
                QList<bool>{TAVO_EACH_##N(TAVO_CALL_INTTEXT, __VA_ARGS__)});

// Command text -> for each parameter, whether it is an integer written as text.
const QHash<QString, QList<bool>> &intTextParameters()
{
    // A function-local static filled by an immediately called lambda, so the table is built on
    // first use, only once.
    static const QHash<QString, QList<bool>> table = [] {
        QHash<QString, QList<bool>> rows;
        TAVO_FRENTECAIXA_METHODS(TAVO_CALL_ROW)
        TAVO_FINANCEIRO_METHODS(TAVO_CALL_ROW)
        TAVO_PRINCIPAL_METHODS(TAVO_CALL_ROW)
        return rows;
    }();
    return table;
}

} // namespace

QString argumentKindName(const MethodInfo &method, int position)
{
    // An unknown command or a position past the list reads as false through the value() defaults,
    // so it falls back to the wire kind.
    if (intTextParameters().value(method.commandText).value(position, false))
        return valueKindName(ValueKind::Integer);
    return valueKindName(method.params.value(position).kind);
}

} // namespace tavo::call
