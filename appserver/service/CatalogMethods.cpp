// Debt presence, the company's CNPJ and agreements, and the JSON forms of data packets.
#include "service/HandlerSupport.h"
#include "service/JsonPackets.h"
#include "shared/common/Exceptions.h"
#include "store/Store.h"

#include "shared/wire/Messages.h"

#include <QJsonDocument>

namespace tavo::server {

// Each handler reads its arguments by position from the call and hands them to the store or to the
// JSON conversions. Store results travel as packets or plain values.
void registerCatalogMethods(const AddHandler &add)
{
    addForEveryClass(add, "_CNPJTemDivida", [](MethodCall &call) {
        call.setResult(call.store().cnpjTemDivida(call.string(0), call.string(1)));
    });
    addForEveryClass(add, "_CadastroTemDivida", [](MethodCall &call) {
        call.setResult(
            call.store().cadastroTemDivida(call.string(0), call.string(1), call.string(2)));
    });
    addForEveryClass(add, "_RecuperaCNPJEmpresa", [](MethodCall &call) {
        call.setResult(call.store().recuperaCnpjEmpresa(call.string(0)));
    });
    addForEveryClass(add, "_CarregaConvenios", [](MethodCall &call) {
        call.setResult(packetValue(call.store().carregaConvenios(call.string(0))));
    });
    addForEveryClass(add, "_GeraJSON",
                     [](MethodCall &call) { call.setResult(packetToJsonRows(call.packet(0))); });
    addForEveryClass(add, "_GeraDataSetJson", [](MethodCall &call) {
        // A null argument is refused with the method's name before any conversion happens.
        if (call.isNull(0))
            throw Exception(
                QStringLiteral("%1: nenhum array JSON recebido").arg(call.method().methodName));
        call.setResult(packetValue(jsonRowsToPacket(call.jsonArray(0))));
    });
    addForEveryClass(add, "_GeraDataSetJsonString", [](MethodCall &call) {
        // Read with the codec of messages: the same nesting limit and memory budget.
        QJsonValue doc;
        try {
            // The text is turned into UTF-8 and read under the session's allowance. Any
            // `WireError` from that read comes back as an `Exception` prefixed by the method name.
            doc = decodeJson(call.string(0).toUtf8(), call.session().allowance());
        } catch (const WireError &e) {
            throw Exception(QStringLiteral("%1: %2").arg(call.method().methodName, e.message()));
        }
        // A valid JSON document that is an object or a scalar is refused. Only a top-level array
        // reaches `jsonRowsToPacket`, which then checks that each element is an object.
        if (!doc.isArray())
            throw Exception(QStringLiteral("%1: o texto deve ser um array JSON de objetos")
                                .arg(call.method().methodName));
        call.setResult(packetValue(jsonRowsToPacket(doc.toArray())));
    });
}

} // namespace tavo::server
