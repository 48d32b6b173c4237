// Debts, companies, read-only queries and the boleto request.
#include "service/BoletoDocument.h"
#include "service/HandlerSupport.h"
#include "shared/common/FormatSettings.h"
#include "store/Store.h"

#include <QDateTime>

namespace tavo::server {

// Two handlers are registered only on `TdtmFinanceiro`. The rest go to all three classes through
// `addForEveryClass`.
void registerFinanceMethods(const AddHandler &add)
{
    add(QStringLiteral("TdtmFinanceiro._RecuperaPRCDivida"), [](MethodCall &call) {
        // The reference date is the session clock's today, not a date the client sends.
        call.setResult(packetValue(call.store().recuperaPrcDivida(
            call.string(0), call.string(1), call.string(2), call.session().clock().today())));
    });
    add(QStringLiteral("TdtmFinanceiro._GeraBoletoWEB"), [](MethodCall &call) {
        // `checkPrintable` is passed to the store along with both packets and the current time.
        call.setResult(call.store().geraBoletoWeb(call.packet(0), call.packet(1),
                                                  call.session().clock().now(), checkPrintable));
    });
    addForEveryClass(add, "_Consultas", [](MethodCall &call) {
        const ServerConfig &config = call.session().config();
        QueryLimits limits;
        limits.timeoutMs = config.queryTimeoutMs;
        limits.maxRows = config.queryMaxRows;
        limits.maxBytes = config.queryMaxBytes;
        // The lambda captures call by reference, so it is valid only while this handler runs. The
        // store can poll it to stop when the peer has gone.
        limits.cancelled = [&call]() { return call.session().peerGone(); };
        // The timeout, row and byte limits all come from the server configuration, so the client
        // cannot change them.
        call.setResult(packetValue(call.store().consultas(call.string(0), limits)));
    });
    addForEveryClass(add, "_CarregaEmpresa", [](MethodCall &call) {
        call.setResult(packetValue(call.store().carregaEmpresa(call.string(0))));
    });
    addForEveryClass(add, "_GetHorario", [](MethodCall &call) {
        // The time comes from the session clock and is sent as a serial date-time.
        call.setResult(toSerialDateTime(call.session().clock().now()));
    });
    addForEveryClass(add, "_Get_IPCliente",
                     [](MethodCall &call) { call.setResult(call.session().peerAddress()); });
}

} // namespace tavo::server
