// The finished boleto of a generated debt, as a PDF in a data packet.
#include "boletorender/BoletoRenderer.h"
#include "service/BoletoDocument.h"
#include "service/HandlerSupport.h"
#include "shared/common/Exceptions.h"
#include "store/Store.h"

#include <stdexcept>

namespace tavo::server {

namespace {

// The four columns are set by index in the handler, so their order here must match the setValue
// calls.
FieldDefs boletoPacketLayout()
{
    return FieldDefs{
        FieldDef{QStringLiteral("DIVIDA"), FieldType::Integer, 0, false},
        FieldDef{QStringLiteral("LINHADIGITAVEL"), FieldType::String, 60, false},
        FieldDef{QStringLiteral("CODIGOBARRAS"), FieldType::String, 44, false},
        FieldDef{QStringLiteral("RELATORIO"), FieldType::Blob, 0, false},
    };
}

} // namespace

void registerBoletoMethods(const AddHandler &add)
{
    // Parameter 0 picks the stored boleto together with the debt number, parameter 2 is the debt
    // number and parameter 5 the slip kind.
    add(QStringLiteral("TdtmFinanceiro._RecuperaBoletoQUARO"), [](MethodCall &call) {
        bool ok = false;
        const int divida = call.string(2).trimmed().toInt(&ok);
        // Blank or non-numeric debt text fails toInt and is refused with the text as received.
        if (!ok)
            throw Exception(
                QStringLiteral("Número de dívida inválido: \"%1\"").arg(call.string(2)));
        const int tipoGuia = call.string(5).trimmed().toInt(&ok);
        // Only kinds 0 and 1 are accepted.
        if (!ok || (tipoGuia != 0 && tipoGuia != 1))
            throw Exception(QStringLiteral("Tipo de guia inválido: \"%1\"").arg(call.string(5)));
        DataPacket packet(boletoPacketLayout());
        const auto request = call.store().boletoRequest(call.string(0), divida);
        // With no stored boleto the packet is returned with its columns and no rows.
        if (request) {
            // One debt number, one slip kind: the one fixed when the boleto was stored.
            if (tipoGuia != request->tipoGuia)
                throw Exception(
                    QStringLiteral("O boleto da dívida %1 foi gerado como %2 e só pode ser "
                                   "impresso assim (TipoGuia %3, pedido %4).")
                        .arg(divida)
                        .arg(request->tipoGuia == kGuiaArrecadacao
                                 ? QStringLiteral("documento de arrecadação FEBRABAN")
                                 : QStringLiteral("boleto bancário"))
                        .arg(request->tipoGuia)
                        .arg(tipoGuia));
            boleto::RenderedBoleto rendered;
            try {
                // Any standard exception from building or rendering becomes a tavo::Exception
                // naming the debt.
                rendered = boleto::renderBoleto(boletoDocument(*request));
            } catch (const std::exception &e) {
                throw Exception(QStringLiteral("Não foi possível gerar o boleto da dívida %1: %2")
                                    .arg(divida)
                                    .arg(QString::fromUtf8(e.what())));
            }
            // One row: the debt, the typeable line, the 44-digit barcode and the PDF bytes.
            const int row = packet.appendRow();
            packet.setValue(row, 0, divida);
            packet.setValue(row, 1, rendered.linhaDigitavel);
            packet.setValue(row, 2, rendered.barcode44);
            packet.setValue(row, 3, rendered.pdf);
        }
        // The packet is returned even when empty, so callers tell a missing boleto by its row
        // count.
        call.setResult(packetValue(packet));
    });
}

} // namespace tavo::server
