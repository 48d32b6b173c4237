// The catalog and the proxies made from it: how many methods each class holds, in which
// order, the common methods last, command texts, positions and kinds.
#include "ProxyFields.h"
#include "shared/catalog/MethodCatalog.h"
#include "shared/common/Exceptions.h"

#include <QSet>
#include <QTest>
#include <functional>

using namespace tavo;

// Naming every command field is the compile-time half; the counts are checked here too.
static_assert(ProxyFields<TdtmFrenteCaixaClient>::fields.size() == 94);
// These field counts equal the catalog counts that proxiesFollowCatalog checks at run time.
static_assert(ProxyFields<TdtmFinanceiroClient>::fields.size() == 64);
static_assert(ProxyFields<TdtmPrincipalClient>::fields.size() == 52);

namespace {

// The number of methods at the end of every class that all three classes share.
constexpr int kCommon = 43;

// The field names, in the order ProxyFields lists them, which must be the catalog order.
template <typename Proxy> QStringList fieldNames()
{
    QStringList names;
    for (const auto &f : ProxyFields<Proxy>::fields)
        names << QString::fromLatin1(f.first);
    return names;
}

// The method names the catalog holds for one class, in catalog order.
QStringList catalogNames(const char *cls)
{
    QStringList names;
    for (const MethodInfo *m : serverMethodsOf(QString::fromLatin1(cls)))
        names << m->methodName;
    return names;
}

// Each command field lies after the previous one: the fields are declared in catalog order.
template <typename Proxy> bool fieldsInDeclarationOrder()
{
    TDBXConnection connection; // never opened: constructing a proxy does not use it
    // In C++, non-static members under the same access control get rising addresses in declaration
    // order. Strictly rising addresses therefore prove that the field list follows declaration
    // order.
    Proxy proxy(&connection);
    for (size_t i = 1; i < ProxyFields<Proxy>::fields.size(); ++i)
        if (ProxyFields<Proxy>::address(proxy, i) <= ProxyFields<Proxy>::address(proxy, i - 1))
            return false;
    return true;
}

} // namespace

class TestCatalogProxies : public QObject
{
    Q_OBJECT

private slots:
    void proxiesFollowCatalog_data();
    void proxiesFollowCatalog();
    void commonMethodsCloseEveryClass();
    void commandTexts();
    void rows_data();
    void rows();
    void nullConnectionRefused();
};

void TestCatalogProxies::proxiesFollowCatalog_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("ordered");
    // Every row carries its expected count and first method name. The field list and the order
    // result are computed while the table is built.
    QTest::newRow("TdtmFrenteCaixaClient")
        << "TdtmFrenteCaixa" << 94 << "_GetUsuario" << fieldNames<TdtmFrenteCaixaClient>()
        << fieldsInDeclarationOrder<TdtmFrenteCaixaClient>();
    QTest::newRow("TdtmFinanceiroClient")
        << "TdtmFinanceiro" << 64 << "_CalculaHonorarios" << fieldNames<TdtmFinanceiroClient>()
        << fieldsInDeclarationOrder<TdtmFinanceiroClient>();
    QTest::newRow("TdtmPrincipalClient")
        << "TdtmPrincipal" << 52 << "_VerificaTipodaCertidao" << fieldNames<TdtmPrincipalClient>()
        << fieldsInDeclarationOrder<TdtmPrincipalClient>();
}

void TestCatalogProxies::proxiesFollowCatalog()
{
    QFETCH(QString, cls);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QStringList, fields);
    QFETCH(bool, ordered);
    const QStringList catalog = catalogNames(qPrintable(cls));
    QCOMPARE(catalog.size(), count);
    QCOMPARE(catalog.first(), first);
    // Every class ends with the same method, the last of the shared block.
    QCOMPARE(catalog.last(), QStringLiteral("_CarregaOFFLINE"));
    // Equal lists mean the proxy names every catalog method, with the same names in the same
    // order.
    QCOMPARE(fields, catalog);
    QVERIFY(ordered);
}

void TestCatalogProxies::commonMethodsCloseEveryClass()
{
    const QList<const MethodInfo *> caixa = serverMethodsOf(u"TdtmFrenteCaixa");
    const QList<const MethodInfo *> fin = serverMethodsOf(u"TdtmFinanceiro");
    const QList<const MethodInfo *> pri = serverMethodsOf(u"TdtmPrincipal");
    QCOMPARE(serverMethods().size(), 210);
    // 94 + 64 + 52 = 210, so every catalog method belongs to exactly one of these classes.
    QCOMPARE(caixa.size() + fin.size() + pri.size(), 210);

    const auto common = [](const QList<const MethodInfo *> &methods) {
        // The last kCommon methods of each class.
        return methods.mid(methods.size() - kCommon);
    };
    const auto a = common(caixa), b = common(fin), c = common(pri);
    QCOMPARE(a.first()->methodName, QStringLiteral("sqlAuxAfterClose"));
    for (int i = 0; i < kCommon; ++i) {
        QCOMPARE(b[i]->methodName, a[i]->methodName);
        QCOMPARE(c[i]->methodName, a[i]->methodName);
        // The shared methods must agree in name and in their parameter lists.
        QCOMPARE(b[i]->params, a[i]->params);
        QCOMPARE(c[i]->params, a[i]->params);
    }

    // No method belongs to exactly two classes, and none repeats within a class.
    QHash<QString, int> classesOf;
    for (const auto *methods : {&caixa, &fin, &pri}) {
        QSet<QString> seen;
        for (const MethodInfo *m : *methods) {
            QVERIFY2(!seen.contains(m->methodName), qPrintable(m->commandText));
            seen.insert(m->methodName);
            ++classesOf[m->methodName];
        }
    }
    // A name may appear in one class or in all three. Appearing in exactly two would mean a shared
    // method is misplaced.
    for (auto it = classesOf.cbegin(); it != classesOf.cend(); ++it)
        QVERIFY2(it.value() == 1 || it.value() == 3, qPrintable(it.key()));
    // 94 − 43 = 51, 64 − 43 = 21 and 52 − 43 = 9 names belong to one class each, plus the 43
    // shared names, for 124 distinct names.
    QCOMPARE(classesOf.size(), 51 + 21 + 9 + kCommon);
}

void TestCatalogProxies::commandTexts()
{
    // Only these three methods lack the leading underscore, and every other method must have one.
    const QSet<QString> withoutUnderscore{"sqlAuxAfterClose", "sqlAuxBeforeOpen",
                                          "LiberaCurConnection"};
    for (const MethodInfo &m : serverMethods()) {
        QCOMPARE(m.commandText, m.className + u'.' + m.methodName);
        // The lookup must return the very entry held in serverMethods(), compared by address.
        QCOMPARE(findServerMethod(m.commandText), &m);
        QCOMPARE(m.methodName.startsWith(u'_'), !withoutUnderscore.contains(m.methodName));
    }
    QVERIFY(!findServerMethod(u"TdtmFinanceiro._Inexistente"));
    QVERIFY(!findServerMethod(u"tdtmfinanceiro._CarregaEmpresa")); // exact, case included
    QVERIFY(!findServerMethod(u"TdtmPrincipal._GeraBoletoWEB"));   // a method of another class
}

void TestCatalogProxies::rows_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("kinds"); // one letter per position, the result last
    QTest::addColumn<QList<int>>("inOut");
    // s string, i integer, b boolean, d double, c currency, t date-time, v variant,
    // r dataset, j JSON array
    QTest::newRow("no parameters, no result") << "TdtmPrincipal._ReconectarSGBD"
                                              << "" << QList<int>{};
    QTest::newRow("result only") << "TdtmFrenteCaixa._GetCaixas"
                                 << "v" << QList<int>{};
    QTest::newRow("date-time result") << "TdtmFinanceiro._GetHorario"
                                      << "t" << QList<int>{};
    QTest::newRow("date-time parameter") << "TdtmPrincipal._Set_UltAtvSM"
                                         << "t" << QList<int>{};
    QTest::newRow("dataset parameter") << "TdtmFrenteCaixa.sqlAuxBeforeOpen"
                                       << "r" << QList<int>{};
    QTest::newRow("TipoGuia written as text") << "TdtmFinanceiro._RecuperaBoletoQUARO"
                                              << "ssssssv" << QList<int>{};
    // Positions 15 and 16 are in/out. The eighteenth letter, at position 17, is the boolean
    // result.
    QTest::newRow("two in/out strings") << "TdtmFinanceiro._VerificaContribuintes"
                                        << "sssssssssssssssssb" << QList<int>{15, 16};
    QTest::newRow("in/out Barra") << "TdtmFinanceiro._RecuperaBoletoWEBFX"
                                  << "ssssssiss" << QList<int>{7};
    // The variant comes in, the string at position 1 goes both ways, and the integer is the
    // result.
    QTest::newRow("in/out CodCNT") << "TdtmPrincipal._AtualizaContribuinte"
                                   << "vsi" << QList<int>{1};
    QTest::newRow("eight integers, four strings, two doubles")
        << "TdtmFinanceiro._ValoresAtualizacao"
        << "iiiiiiiissssddv" << QList<int>{};
    QTest::newRow("thirteen mixed") << "TdtmFinanceiro._BaixaTavo"
                                    << "ssssiiiidddddi" << QList<int>{};
    QTest::newRow("currency both ways") << "TdtmFinanceiro._CalculaHonorarios"
                                        << "sccccc" << QList<int>{};
    // Twelve parameters with the currency last, followed by a string result: 13 letters in all.
    QTest::newRow("currency last of twelve") << "TdtmFrenteCaixa._CodigodebarraArrecadacao"
                                             << "sssssssssssc"
                                                "s"
                                             << QList<int>{};
    QTest::newRow("JSON array in") << "TdtmPrincipal._GeraDataSetJson"
                                   << "jv" << QList<int>{};
    QTest::newRow("JSON array out") << "TdtmPrincipal._GeraJSON"
                                    << "vj" << QList<int>{};
    QTest::newRow("double result") << "TdtmPrincipal._TaxaExpedienteDiversas"
                                   << "sssd" << QList<int>{};
    QTest::newRow("variant and string") << "TdtmPrincipal._GeraCertidao"
                                        << "vss" << QList<int>{};
}

void TestCatalogProxies::rows()
{
    QFETCH(QString, command);
    QFETCH(QString, kinds);
    QFETCH(QList<int>, inOut);
    static const QHash<QChar, ValueKind> letters{
        {u's', ValueKind::String},  {u'i', ValueKind::Integer},  {u'b', ValueKind::Boolean},
        {u'd', ValueKind::Double},  {u'c', ValueKind::Currency}, {u't', ValueKind::DateTime},
        {u'v', ValueKind::Variant}, {u'r', ValueKind::DataSet},  {u'j', ValueKind::JSONArray}};
    const MethodInfo *m = findServerMethod(command);
    QVERIFY(m);
    // When the method has a result, its kind also occupies the last params entry. paramCount then
    // counts one less than params.
    const bool hasResult = m->result != ValueKind::None;
    QCOMPARE(m->params.size(), kinds.size());
    QCOMPARE(m->paramCount, kinds.size() - (hasResult ? 1 : 0));
    for (int pos = 0; pos < kinds.size(); ++pos) {
        const ParamInfo &p = m->params[pos];
        QCOMPARE(p.kind, letters.value(kinds[pos]));
        // The position equal to paramCount is the slot just past the inputs, which is the result.
        // For "vsi" with inOut {1}, paramCount is 2, so 0 is In, 1 is InOut and 2 is Return.
        const ParamDirection expected = pos == m->paramCount  ? ParamDirection::Return
                                        : inOut.contains(pos) ? ParamDirection::InOut
                                                              : ParamDirection::In;
        QCOMPARE(p.direction, expected);
    }
    if (hasResult)
        QCOMPARE(m->result, m->params.last().kind);
}

void TestCatalogProxies::nullConnectionRefused()
{
    const QString message =
        QStringLiteral("Connection cannot be nil.  Make sure the connection has been opened.");
    // One constructor per proxy, each given a null connection and whatever extra arguments it
    // takes.
    const std::function<void()> constructors[] = {
        [] { TdtmFrenteCaixaClient p(nullptr); },
        [] { TdtmFinanceiroClient p(nullptr, false); },
        [] { TdtmPrincipalClient p(nullptr, true); },
    };
    // Each construction must throw EInvalidOperation with the message above. Returning normally
    // reaches QFAIL.
    for (const auto &construct : constructors) {
        try {
            construct();
            QFAIL("constructed on a null connection");
        } catch (const EInvalidOperation &e) {
            QCOMPARE(e.message(), message);
        }
    }
}

// The proxies and the catalog need no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestCatalogProxies)
#include "tst_catalog_proxies.moc"
