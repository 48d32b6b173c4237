// One switch over the catalog rows: each case parses the arguments by the row's kinds,
// calls the proxy method of that row and collects its in/out values and result.
#include "Dispatch.h"

#include "ArgumentParser.h"
#include "proxies/UClassePrincipal.h"

#include <tuple>

namespace tavo::call {

namespace {

// The catalog order of serverMethods(): one enumerator per row.
enum class MethodId {
// The enumerators are named C_Name, in the same macro order that serverMethods() uses. A row's
// offset in that list is cast to MethodId, so the two orders must stay the same.
#define TAVO_CALL_ID(C, Name, R, N, ...) C##_##Name,
    TAVO_FRENTECAIXA_METHODS(TAVO_CALL_ID) TAVO_FINANCEIRO_METHODS(TAVO_CALL_ID)
        TAVO_PRINCIPAL_METHODS(TAVO_CALL_ID)
#undef TAVO_CALL_ID
};
// Pins this enumerator's value. Adding or removing a row before it breaks the build until the
// value is updated here.
static_assert(int(MethodId::TdtmPrincipal__CarregaOFFLINE) == 209,
              "one enumerator per catalog row");

// The proxies, without instance ownership: what the parser made stays the parser's.
struct Proxies
{
    explicit Proxies(TDBXConnection *c)
        : TdtmFrenteCaixa(c, false), TdtmFinanceiro(c, false), TdtmPrincipal(c, false)
    {
    }
    TdtmFrenteCaixaClient TdtmFrenteCaixa;
    TdtmFinanceiroClient TdtmFinanceiro;
    TdtmPrincipalClient TdtmPrincipal;
};

QVariant outValue(const QString &v)
{
    return v;
}
QVariant outValue(int v)
{
    return v;
}
QVariant outValue(bool v)
{
    return v;
}
QVariant outValue(double v)
{
    return v;
}
QVariant outValue(Currency v)
{
    return QVariant::fromValue(v);
}
QVariant outValue(const QDateTime &v)
{
    return v;
}
QVariant outValue(const QVariant &v)
{
    return v;
}
QVariant outValue(const std::optional<QJsonArray> &v)
{
    // An empty optional becomes a null variant.
    return v ? QVariant(*v) : QVariant();
}
// Datasets and JSON arrays are input only.
QVariant outValue(const ClientDataSet &)
{
    return QVariant();
}
QVariant outValue(const QJsonArray &)
{
    return QVariant();
}

// Keeps the values of the in/out positions after the call.
template <typename T>
void collectInOut(CallResult &out, const MethodInfo &method, int pos, const T &value)
{
    // Indexed without a bounds check: pos counts the tuple's elements, and there is one per
    // parameter.
    const ParamInfo &p = method.params[pos];
    if (p.direction == ParamDirection::InOut)
        out.inOut.append(OutValue{p.name, p.kind, outValue(value)});
}

} // namespace

// Argument storage and readers by kind, in position order (braced lists are evaluated
// left to right).
#define TAVO_CALL_STORE_String QString
// IntText is read and stored as a plain int, and DataSet as a reference into the parser's
// m_dataSets.
#define TAVO_CALL_STORE_IntText int
#define TAVO_CALL_STORE_Integer int
#define TAVO_CALL_STORE_Double double
#define TAVO_CALL_STORE_Currency tavo::Currency
#define TAVO_CALL_STORE_DateTime QDateTime
#define TAVO_CALL_STORE_Variant QVariant
#define TAVO_CALL_STORE_DataSet tavo::ClientDataSet &
#define TAVO_CALL_STORE_JSONArray QJsonArray
#define TAVO_CALL_TYPE(Dir, Kind, Name) TAVO_CALL_STORE_##Kind
// These calls fill a braced initializer, which is evaluated left to right, so next() reads the
// texts in parameter order.
#define TAVO_CALL_READ(Dir, Kind, Name) parser.read##Kind()

#define TAVO_CALL_INVOKE_None(C, Name) std::apply([&](auto &...a) { proxies.C.Name(a...); }, args);
// The result passes through the outValue overload that matches the proxy's return type.
#define TAVO_CALL_INVOKE_RESULT(C, Name)                                                           \
    out.result.value = outValue(std::apply([&](auto &...a) { return proxies.C.Name(a...); }, args));
#define TAVO_CALL_INVOKE_String TAVO_CALL_INVOKE_RESULT
#define TAVO_CALL_INVOKE_Integer TAVO_CALL_INVOKE_RESULT
#define TAVO_CALL_INVOKE_Boolean TAVO_CALL_INVOKE_RESULT
#define TAVO_CALL_INVOKE_Double TAVO_CALL_INVOKE_RESULT
#define TAVO_CALL_INVOKE_Currency TAVO_CALL_INVOKE_RESULT
#define TAVO_CALL_INVOKE_DateTime TAVO_CALL_INVOKE_RESULT
#define TAVO_CALL_INVOKE_Variant TAVO_CALL_INVOKE_RESULT
#define TAVO_CALL_INVOKE_JSONArray TAVO_CALL_INVOKE_RESULT

// Each case parses into a tuple and passes its elements to the proxy as lvalues, so in/out
// parameters are written back into the tuple. The tuple is then walked again to keep the InOut
// values. For example, a method taking (In Integer, InOut String) gets a tuple<int, QString>, and
// afterwards position 1 is added to out.inOut.
#define TAVO_CALL_CASE(C, Name, R, N, ...)                                                         \
    case MethodId::C##_##Name: {                                                                   \
        [[maybe_unused]] ArgumentParser parser(method, texts);                                     \
        std::tuple<TAVO_LIST_##N(TAVO_CALL_TYPE, __VA_ARGS__)> args{                               \
            TAVO_LIST_##N(TAVO_CALL_READ, __VA_ARGS__)};                                           \
        TAVO_CALL_INVOKE_##R(C, Name) std::apply(                                                  \
            [&](const auto &...a) {                                                                \
                [[maybe_unused]] int pos = 0;                                                      \
                (collectInOut(out, method, pos++, a), ...);                                        \
            },                                                                                     \
            args);                                                                                 \
        break;                                                                                     \
    }

CallResult callThroughProxy(TDBXConnection &connection, const MethodInfo &method,
                            const QStringList &texts)
{
    // The count is checked before any parsing, so a reader does not run past the end of the texts.
    if (texts.size() != method.paramCount)
        throw EBadArgument(QStringLiteral("%1 recebe %2 argumento(s); foram dados %3")
                               .arg(method.commandText)
                               .arg(method.paramCount)
                               .arg(texts.size()));
    // Looks up the row by command text to get its address in serverMethods(); method itself may
    // not be that row.
    const MethodInfo *row = findServerMethod(method.commandText);
    if (!row)
        throw EBadArgument(
            QStringLiteral("%1 não é um método do catálogo").arg(method.commandText));
    const qsizetype index = row - serverMethods().constData(); // the rows' order is MethodId's

    CallResult out;
    out.method = &method;
    out.hasResult = method.result != ValueKind::None;
    // The result's name and kind are filled in even when the method returns nothing; hasResult
    // tells the two cases apart.
    out.result = OutValue{QStringLiteral("Result"), method.result, QVariant()};
    Proxies proxies(&connection);
    switch (MethodId(index)) {
        TAVO_FRENTECAIXA_METHODS(TAVO_CALL_CASE)
        TAVO_FINANCEIRO_METHODS(TAVO_CALL_CASE)
        TAVO_PRINCIPAL_METHODS(TAVO_CALL_CASE)
    }
    return out;
}

} // namespace tavo::call
