/*
 * Turns a stored boleto request into the renderer's document and checks, before storing, that its
 * codes and Pix code can be built. checkPrintable builds the document with boletoDocument, asks
 * the renderer for its codes, then makes the Pix code from the resulting total. Any
 * std::invalid_argument from that chain is caught and rewritten by reasonForClerk into a
 * Portuguese message naming the company field to fix. companySlipProblem runs the same check on a
 * made-up debt to test a company's settings alone. bankExtras turns the company's "name=value;..."
 * extras into the map both the document and the bank layout take.
 */
#include "service/BoletoDocument.h"

#include "boletorender/PixBrCode.h"
#include "shared/common/Exceptions.h"

#include <stdexcept>

namespace tavo::server {

namespace {

// The renderer names the field that does not fit in English; the clerk reads what to fix.
QString reasonForClerk(const QString &detail, const BoletoRequest &request)
{
    static const char16_t *const bankFields[] = {
        u"agencia",   u"conta",      u"banco",  u"carteira", u"convenio", u"extra",
        u"variation", u"our-number", u"issuer", u"iof",      u"modality", u"installment"};
    // Messages are matched by their leading field name, and the bank fields are tried first; a
    // message starting with one of them never reaches the later cases.
    for (const char16_t *field : bankFields)
        if (detail.startsWith(QStringView(field)))
            return QStringLiteral("os dados bancários da empresa %1 (banco \"%2\", agência "
                                  "\"%3\", conta \"%4\", carteira \"%5\", convênio \"%6\") não "
                                  "servem para o boleto bancário desse banco. Corrija o cadastro "
                                  "da empresa (%7).")
                .arg(request.company.code)
                .arg(request.company.bank, request.company.agency, request.company.account,
                     request.company.wallet, request.company.agreement, detail);
    if (detail.startsWith(u"nossoNumero"))
        return QStringLiteral("o número do boleto %1 não cabe no nosso número do convênio da "
                              "empresa %2 (%3).")
            .arg(request.divida)
            .arg(request.company.code)
            .arg(detail);
    if (detail.startsWith(u"pix"))
        return QStringLiteral("a chave Pix ou a cidade da empresa %1 (\"%2\", \"%3\") não "
                              "serve para o código Pix. Corrija o cadastro da empresa (%4).")
            .arg(request.company.code)
            .arg(request.company.pixKey, request.company.pixCity, detail);
    if (detail.startsWith(u"orgao"))
        return QStringLiteral("o código FEBRABAN da empresa %1 (\"%2\") deve ter 4 dígitos.")
            .arg(request.company.code)
            .arg(request.company.febraban);
    // Any message that mentions "negative" is reported as a value problem, whatever field it
    // starts with.
    if (detail.startsWith(u"valor") || detail.contains(u"negative"))
        return QStringLiteral("o valor total R$ %1 não cabe no código de barras do boleto.")
            .arg(QString::number(request.total, 'f', 2));
    if (detail.startsWith(u"vencimento"))
        return QStringLiteral("o vencimento %1 não pode ser representado no código de barras.")
            .arg(request.dueDate.toString(QStringLiteral("dd/MM/yyyy")));
    // Unrecognised messages are passed through inside a generic sentence.
    return QStringLiteral("o boleto não pode ser impresso (%1).").arg(detail);
}

} // namespace

QMap<QString, QString> bankExtras(const QString &extras)
{
    QMap<QString, QString> out;
    // Example: "variation=019;modality=01" gives {modality: "01", variation: "019"}. Empty pieces
    // between semicolons are skipped, and a repeated name keeps its last value because insert
    // replaces.
    for (const QString &pair : extras.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        // eq > 0 means a name comes before the "="; a piece such as "=x" has eq 0 and is stored
        // whole as a name with an empty value.
        if (eq > 0)
            out.insert(pair.left(eq).trimmed(), pair.mid(eq + 1).trimmed());
        else if (!pair.trimmed().isEmpty())
            out.insert(pair.trimmed(), QString()); // refused by the layout as an unknown name
    }
    return out;
}

QString pixBrCodeOf(const BoletoRequest &request, qint64 cents)
{
    // A key of only spaces counts as none, and the boleto gets no Pix code.
    if (request.company.pixKey.trimmed().isEmpty())
        return QString();
    boleto::PixCharge charge;
    charge.chave = request.company.pixKey;
    charge.nome = request.company.name;
    charge.cidade = request.company.pixCity;
    charge.cents = cents;
    // The debt number serves as the transaction id, so each boleto's Pix code differs.
    charge.txid = QString::number(request.divida);
    return boleto::pixBrCode(charge);
}

boleto::BoletoDocument boletoDocument(const BoletoRequest &request)
{
    boleto::BoletoDocument doc;
    // Any kind other than kGuiaArrecadacao is treated as a bank slip.
    doc.tipoGuia =
        request.tipoGuia == kGuiaArrecadacao ? boleto::GuiaArrecadacao : boleto::GuiaBanco;
    doc.municipio = request.company.name;
    doc.municipioCnpj = request.company.cnpj;
    doc.febrabanCode = request.company.febraban;
    doc.banco = request.company.bank;
    doc.agencia = request.company.agency;
    doc.conta = request.company.account;
    doc.carteira = request.company.wallet;
    doc.convenio = request.company.agreement;
    doc.extras = bankExtras(request.company.extras);
    // The debt number also serves as the nosso número; reasonForClerk reports it when it does not
    // fit the agreement.
    doc.nossoNumero = QString::number(request.divida);
    doc.pixBrCode = request.pixBrCode;
    doc.contribuinte = request.taxpayer.name;
    doc.contribuinteCnpj = request.taxpayer.cnpj;
    doc.cadastro = request.taxpayer.registration;
    doc.divida = request.divida;
    doc.vencimento = request.dueDate;
    doc.emissao = request.generatedAt.date();
    doc.substituidoPor = request.supersededBy;
    doc.substituidoEm = request.supersededAt.date();
    // Each stored item is copied field by field, and the year is turned into text.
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

QString checkPrintable(const BoletoRequest &request)
{
    try {
        // The codes are built only to surface errors; the Pix code must use the same total in
        // cents the slip prints.
        const boleto::BoletoCodes codes = boleto::boletoCodes(boletoDocument(request));
        return pixBrCodeOf(request, codes.totalCents);
    } catch (const std::invalid_argument &e) {
        throw Exception(QStringLiteral("Boleto recusado: %1")
                            .arg(reasonForClerk(QString::fromUtf8(e.what()), request)));
    }
}

QString companySlipProblem(const BoletoCompany &company)
{
    BoletoRequest sample;
    // The largest 7-digit number, so a nosso número that holds it holds any real debt.
    sample.divida = 9999999; // debt numbers have 6 digits now and 7 later
    // A fixed, valid future date keeps due-date errors out of the company check.
    sample.dueDate = QDate(2030, 1, 2);
    sample.tipoGuia = tipoGuiaOf(company.padraoGuia);
    sample.company = company;
    try {
        // The Pix code is discarded; only a thrown refusal matters.
        checkPrintable(sample);
    } catch (const Exception &e) {
        return e.message().section(QStringLiteral(": "), 1); // without "Boleto recusado"
    }
    return QString();
}

} // namespace tavo::server
