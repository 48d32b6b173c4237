// Taxpayer lookup by company and CNPJ.
#include "service/HandlerSupport.h"
#include "store/Store.h"

namespace tavo::server {

void registerTaxpayerMethods(const AddHandler &add)
{
    // Answers with whatever localizaCntCnpj returns for the call's first two string arguments.
    add(QStringLiteral("TdtmPrincipal._LocalizaCNT_CNPJ"), [](MethodCall &call) {
        call.setResult(call.store().localizaCntCnpj(call.string(0), call.string(1)));
    });
    // Same two arguments, but the stored record goes through packetValue before it becomes the
    // result.
    add(QStringLiteral("TdtmPrincipal._RecuperaCNT_CNPJ"), [](MethodCall &call) {
        call.setResult(packetValue(call.store().recuperaCntCnpj(call.string(0), call.string(1))));
    });
}

} // namespace tavo::server
