// The finished boleto of a generated debt, as a PDF in a data packet.
#include "boletorender/BoletoRenderer.h"
#include "service/HandlerSupport.h"
#include "shared/common/Exceptions.h"
#include "store/Store.h"

#include <stdexcept>

namespace tavo::server {

namespace {

FieldDefs boletoPacketLayout()
{
    return FieldDefs{
        FieldDef{QStringLiteral("DIVIDA"), FieldType::Integer, 0, false},
        FieldDef{QStringLiteral("LINHADIGITAVEL"), FieldType::String, 60, false},
        FieldDef{QStringLiteral("CODIGOBARRAS"), FieldType::String, 44, false},
        FieldDef{QStringLiteral("RELATORIO"), FieldType::Blob, 0, false},
    };
}

boleto::BoletoDocument toDocument(const BoletoRequest &request, int tipoGuia)
{
    boleto::BoletoDocument doc;
    doc.tipoGuia = tipoGuia == 1 ? boleto::GuiaArrecadacao : boleto::GuiaBanco;
    doc.municipio = request.company.name;
    doc.municipioCnpj = request.company.cnpj;
    doc.febrabanCode = request.company.febraban;
    doc.banco = request.company.bank;
    doc.agencia = request.company.agency;
    doc.conta = request.company.account;
    doc.nossoNumero = QString::number(request.divida);
    doc.contribuinte = request.taxpayer.name;
    doc.contribuinteCnpj = request.taxpayer.cnpj;
    doc.cadastro = request.taxpayer.registration;
    doc.divida = request.divida;
    doc.vencimento = request.dueDate;
    doc.emissao = request.generatedAt.isValid() ? request.generatedAt.date() : QDate::currentDate();
    for (const BoletoItem &item : request.items) {
        boleto::BoletoItem line;
        line.receita = item.revenue;
        line.exercicio = QString::number(item.year);
        line.parcela = item.installment;
        line.tipo = item.tipo;
        line.vencimento = item.dueDate;
        line.original = item.original;
        line.correcao = item.correction;
        line.multa = item.fine;
        line.juros = item.interest;
        line.honorarios = item.fees + item.costs + item.surcharge;
        line.desconto = item.discount;
        line.total = item.total;
        doc.itens.append(line);
    }
    return doc;
}

} // namespace

void registerBoletoMethods(const AddHandler &add)
{
    add(QStringLiteral("TdtmFinanceiro._RecuperaBoletoQUARO"), [](MethodCall &call) {
        bool ok = false;
        const int divida = call.string(2).trimmed().toInt(&ok);
        if (!ok)
            throw Exception(
                QStringLiteral("Número de dívida inválido: \"%1\"").arg(call.string(2)));
        const int tipoGuia = call.string(5).trimmed().toInt(&ok);
        if (!ok || (tipoGuia != 0 && tipoGuia != 1))
            throw Exception(QStringLiteral("Tipo de guia inválido: \"%1\"").arg(call.string(5)));
        DataPacket packet(boletoPacketLayout());
        const auto request = call.store().boletoRequest(call.string(0), divida);
        if (request) {
            boleto::RenderedBoleto rendered;
            try {
                rendered = boleto::renderBoleto(toDocument(*request, tipoGuia));
            } catch (const std::exception &e) {
                throw Exception(QStringLiteral("Não foi possível gerar o boleto da dívida %1: %2")
                                    .arg(divida)
                                    .arg(QString::fromUtf8(e.what())));
            }
            const int row = packet.appendRow();
            packet.setValue(row, 0, divida);
            packet.setValue(row, 1, rendered.linhaDigitavel);
            packet.setValue(row, 2, rendered.barcode44);
            packet.setValue(row, 3, rendered.pdf);
        }
        call.setResult(packetValue(packet));
    });
}

} // namespace tavo::server
