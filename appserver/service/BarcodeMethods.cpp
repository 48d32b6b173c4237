// The bar codes as the boleto prints them (arrecadação and bank slip), for callers that
// number their own slips.
#include "boletorender/BankLayouts.h"
#include "boletorender/BarcodeRules.h"
#include "service/BoletoDocument.h"
#include "service/Calendar.h"
#include "service/HandlerSupport.h"
#include "shared/common/Exceptions.h"
#include "store/Store.h"

#include <optional>
#include <stdexcept>

namespace tavo::server {

namespace {

QString febrabanCode(MethodCall &call, int pos)
{
    // Surrounding spaces are ignored, and the trimmed code is what gets checked and returned.
    const QString code = call.string(pos).trimmed();
    if (code.size() != 4 || boleto::digitsOnly(code) != code)
        throw Exception(QStringLiteral("%1: %2 deve ter 4 dígitos, recebido \"%3\"")
                            .arg(call.method().methodName, call.method().params[pos].name, code));
    return code;
}

// Segment 2 (saneamento) for the water module when the company has a water code;
// segment 1 (prefeituras) for everything else, as the boleto uses.
int segundoDigito(MethodCall &call)
{
    // Parameter 2 is the company's water code and parameter 3 the module.
    const QString tpAgua = call.string(2).trimmed();
    const QString modulo = call.string(3).trimmed();
    if (!tpAgua.isEmpty() && modulo == tpAgua) {
        // Only checks that parameter 0 has 4 digits; the code itself is not used.
        febrabanCode(call, 0);
        return 2;
    }
    // An empty parameter 1 is accepted without a check.
    if (!call.string(1).trimmed().isEmpty())
        febrabanCode(call, 1);
    return 1;
}

QDate dueDate(MethodCall &call, int pos)
{
    const QDate day = parseUserDate(call.string(pos));
    // Dates parseUserDate cannot read come back invalid and are refused here, with the text as
    // received.
    if (!day.isValid())
        throw Exception(QStringLiteral("%1: vencimento inválido \"%2\" (use dd/mm/aaaa)")
                            .arg(call.method().methodName, call.string(pos)));
    return day;
}

// Ten-thousandths to cents, half a cent up, as the boleto rounds its total.
qint64 cents(MethodCall &call, int pos)
{
    const qint64 units = call.currency(pos).units;
    if (units < 0)
        throw Exception(
            QStringLiteral("%1: o valor não pode ser negativo").arg(call.method().methodName));
    // Example: 12345 units (1.2345) gives (12345 + 50) / 100 = 123 cents; 12350 units gives 124.
    return (units + 50) / 100;
}

QString codigoBarraArrecadacao(MethodCall &call)
{
    const QString &name = call.method().methodName;
    const QString segment = call.string(0).trimmed();
    // Only a single digit 1 to 9 is accepted; "0", "10" or a letter is refused.
    if (segment.size() != 1 || !segment[0].isDigit() || segment[0] == u'0')
        throw Exception(
            QStringLiteral("%1: SegundoDigito deve ser um dígito de 1 a 9, recebido \"%2\"")
                .arg(name, call.string(0)));
    bool ok = false;
    // The debt number must be a non-negative integer; empty or non-numeric text fails toLongLong.
    const qint64 divida = call.string(6).trimmed().toLongLong(&ok);
    if (!ok || divida < 0)
        throw Exception(
            QStringLiteral("%1: número de dívida inválido \"%2\"").arg(name, call.string(6)));
    const QDate vencimento = dueDate(call, 9);

    boleto::ArrecadacaoFields fields;
    fields.segmento = segment[0];
    // Segment "2" takes the 4-digit code from parameter 4, and every other segment takes it from
    // parameter 3.
    fields.orgao = febrabanCode(call, segment == QLatin1String("2") ? 4 : 3);
    fields.cents = cents(call, 11);
    // The barcode routines report bad fields with std::invalid_argument, which becomes a
    // tavo::Exception prefixed with the method name.
    try {
        fields.campoLivre = boleto::arrecadacaoCampoLivre(divida, vencimento);
        return boleto::arrecadacaoBarcode(fields);
    } catch (const std::invalid_argument &e) {
        throw Exception(QStringLiteral("%1: %2").arg(name, QString::fromUtf8(e.what())));
    }
}

// The bank slip's code in the layout of the company's bank, with its agency, account,
// wallet and agreement (cedente, when given, is the account), nosso número nnumero or else
// the debt number, as the boleto composes them.
QString codigoDeBarra(MethodCall &call)
{
    const QString &name = call.method().methodName;
    bool isNumber = false;
    // A non-numeric company text leaves isNumber false, so no company matches. If several
    // companies share the code, the last one in the list is used.
    const int code = call.string(0).trimmed().toInt(&isNumber);
    std::optional<BoletoCompany> company;
    for (const BoletoCompany &c : call.store().companies())
        if (isNumber && c.code == code)
            company = c;
    if (!company)
        throw Exception(QStringLiteral("Empresa \"%1\" não cadastrada").arg(call.string(0)));
    // The given value is trimmed; the fallback is used as stored.
    const auto orElse = [](const QString &given, const QString &fallback) {
        return given.trimmed().isEmpty() ? fallback : given.trimmed();
    };
    boleto::BankSlipInput input;
    input.banco = orElse(call.string(1), company->bank);
    input.agencia = company->agency;
    input.conta = orElse(call.string(7), company->account);
    input.carteira = company->wallet;
    input.convenio = company->agreement;
    input.extra = bankExtras(company->extras);
    // Parameter 5 takes precedence over parameter 3, and the error is raised only when both are
    // blank.
    input.nossoNumero = orElse(call.string(5), call.string(3));
    if (input.nossoNumero.isEmpty())
        throw Exception(QStringLiteral("%1: informe nnumero ou codigodivida").arg(name));
    const QDate vencimento = dueDate(call, 2);
    const qint64 value = cents(call, 8);
    try {
        // The bank is trimmed again because the company's stored bank may carry spaces.
        return boleto::bancoBarcode(input.banco.trimmed(), value, vencimento,
                                    boleto::bankSlipFields(input).campoLivre);
    } catch (const std::invalid_argument &e) {
        throw Exception(QStringLiteral("%1: %2").arg(name, QString::fromUtf8(e.what())));
    }
}

} // namespace

// Each of the three methods is registered for every class under the same handler.
void registerBarcodeMethods(const AddHandler &add)
{
    addForEveryClass(add, "_SegundoDigito",
                     [](MethodCall &call) { call.setResult(segundoDigito(call)); });
    addForEveryClass(add, "_CodigodebarraArrecadacao",
                     [](MethodCall &call) { call.setResult(codigoBarraArrecadacao(call)); });
    addForEveryClass(add, "_CodigoDeBarra",
                     [](MethodCall &call) { call.setResult(codigoDeBarra(call)); });
}

} // namespace tavo::server
