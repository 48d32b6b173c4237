/*
 * Builds a single table of every server method from the X-macro lists in ServerMethods.def, and
 * answers lookups on it. Each catalog row expands through TAVO_METHOD_INFO into an add call inside
 * the Catalog constructor. That call fills the method list and an index from command text to list
 * position. The table is created on first use by catalog() and is const afterwards, so the
 * pointers and references handed out stay valid.
 */
#include "MethodCatalog.h"

#include "CatalogMacros.h"
#include "ServerMethods.def"

#include <QHash>

namespace tavo {

namespace {

// An integer written as its decimal text travels as a string.
#define TAVO_WIRE_KIND_IntText ValueKind::String
#define TAVO_WIRE_KIND_String ValueKind::String
#define TAVO_WIRE_KIND_Integer ValueKind::Integer
#define TAVO_WIRE_KIND_Boolean ValueKind::Boolean
#define TAVO_WIRE_KIND_Double ValueKind::Double
#define TAVO_WIRE_KIND_Currency ValueKind::Currency
#define TAVO_WIRE_KIND_DateTime ValueKind::DateTime
#define TAVO_WIRE_KIND_Variant ValueKind::Variant
#define TAVO_WIRE_KIND_DataSet ValueKind::DataSet
#define TAVO_WIRE_KIND_JSONArray ValueKind::JSONArray
#define TAVO_WIRE_KIND_None ValueKind::None

// The trailing comma lets TAVO_EACH_n simply juxtapose expansions inside the braced ParamInfo
// list.
#define TAVO_PARAM_INFO(Dir, Kind, Name)                                                           \
    ParamInfo{QStringLiteral(#Name), TAVO_WIRE_KIND_##Kind, ParamDirection::Dir},

#define TAVO_METHOD_INFO(C, Name, R, N, ...)                                                       \
    add(QStringLiteral(#C), QStringLiteral(#Name), TAVO_WIRE_KIND_##R, N,                          \
        {TAVO_EACH_##N(TAVO_PARAM_INFO, __VA_ARGS__)});

struct Catalog
{
    QList<MethodInfo> methods;
    QHash<QString, int> byText;

    void add(const QString &cls, const QString &name, ValueKind result, int n,
             QList<ParamInfo> params)
    {
        MethodInfo m;
        m.className = cls;
        m.methodName = name;
        m.commandText = cls + QLatin1Char('.') + name;
        m.result = result;
        m.paramCount = n;
        if (result != ValueKind::None)
            params.append(
                ParamInfo{QStringLiteral("ReturnParameter"), result, ParamDirection::Return});
        m.params = std::move(params);
        // The index is taken before append, so it is the new entry's position. A repeated command
        // text overwrites the hash entry, so lookup finds the later method while both stay in the
        // list.
        byText.insert(m.commandText, int(methods.size()));
        methods.append(std::move(m));
    }

    Catalog()
    {
        TAVO_FRENTECAIXA_METHODS(TAVO_METHOD_INFO)
        TAVO_FINANCEIRO_METHODS(TAVO_METHOD_INFO)
        TAVO_PRINCIPAL_METHODS(TAVO_METHOD_INFO)
    }
};

const Catalog &catalog()
{
    static const Catalog c;
    return c;
}

} // namespace

const QList<MethodInfo> &serverMethods()
{
    return catalog().methods;
}

const MethodInfo *findServerMethod(QStringView commandText)
{
    const Catalog &c = catalog();
    const auto it = c.byText.constFind(commandText.toString());
    return it == c.byText.cend() ? nullptr : &c.methods[it.value()];
}

QList<const MethodInfo *> serverMethodsOf(QStringView className)
{
    QList<const MethodInfo *> out;
    for (const MethodInfo &m : catalog().methods)
        if (m.className == className)
            out.append(&m);
    return out;
}

} // namespace tavo
