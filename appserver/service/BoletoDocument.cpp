#include "service/BoletoDocument.h"

#include "shared/common/Exceptions.h"

#include <stdexcept>

namespace tavo::server {

namespace {

// The renderer names the field that does not fit in English; the clerk reads what to fix.
QString reasonForClerk(const QString &detail, const BoletoRequest &request)
{
    if (detail.startsWith(u"agencia") || detail.startsWith(u"conta") || detail.startsWith(u"banco"))
        return QStringLiteral("os dados bancários da empresa %1 (banco \"%2\", agência \"%3\", "
                              "conta \"%4\") não servem para o boleto bancário. Corrija o "
                              "cadastro da empresa (%5).")
            .arg(request.company.code)
            .arg(request.company.bank, request.company.agency, request.company.account, detail);
    if (detail.startsWith(u"orgao"))
        return QStringLiteral("o código FEBRABAN da empresa %1 (\"%2\") deve ter 4 dígitos.")
            .arg(request.company.code)
            .arg(request.company.febraban);
    if (detail.startsWith(u"valor") || detail.contains(u"negative"))
        return QStringLiteral("o valor total R$ %1 não cabe no código de barras do boleto.")
            .arg(QString::number(request.total, 'f', 2));
    if (detail.startsWith(u"vencimento"))
        return QStringLiteral("o vencimento %1 não pode ser representado no código de barras.")
            .arg(request.dueDate.toString(QStringLiteral("dd/MM/yyyy")));
    return QStringLiteral("o boleto não pode ser impresso (%1).").arg(detail);
}

} // namespace

boleto::BoletoDocument boletoDocument(const BoletoRequest &request)
{
    boleto::BoletoDocument doc;
    doc.tipoGuia =
        request.tipoGuia == kGuiaArrecadacao ? boleto::GuiaArrecadacao : boleto::GuiaBanco;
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
    doc.emissao = request.generatedAt.date();
    doc.substituidoPor = request.supersededBy;
    doc.substituidoEm = request.supersededAt.date();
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
        line.honorarios = item.fees;
        line.custas = item.costs;
        line.acrescimo = item.surcharge;
        line.desconto = item.discount;
        line.total = item.total;
        doc.itens.append(line);
    }
    return doc;
}

void checkPrintable(const BoletoRequest &request)
{
    try {
        boleto::boletoCodes(boletoDocument(request));
    } catch (const std::invalid_argument &e) {
        throw Exception(QStringLiteral("Boleto recusado: %1")
                            .arg(reasonForClerk(QString::fromUtf8(e.what()), request)));
    }
}

QString companySlipProblem(const BoletoCompany &company)
{
    BoletoRequest sample;
    sample.divida = 1;
    sample.dueDate = QDate(2030, 1, 2);
    sample.tipoGuia = tipoGuiaOf(company.padraoGuia);
    sample.company = company;
    try {
        checkPrintable(sample);
    } catch (const Exception &e) {
        return e.message().section(QStringLiteral(": "), 1); // without "Boleto recusado"
    }
    return QString();
}

} // namespace tavo::server
