/*
 * Turns a boleto document into its total, its 44-digit bar code and its linha digitável, and
 * formats cents in Brazilian style. boletoCodes sums the item totals in cents, then branches on
 * tipoGuia. For arrecadação it fills ArrecadacaoFields and calls the arrecadação builders. For a
 * bank slip it maps the document to a BankSlipInput, takes the free field from bankSlipFields, and
 * passes it on to bancoBarcode and bancoLinhaDigitavel.
 */
#include "boletorender/BoletoRenderer.h"

#include <cmath>
#include <stdexcept>

namespace tavo::boleto {

qint64 toCents(double reais)
{
    // Rounds to the nearest cent, with halves going away from zero.
    return std::llround(reais * 100.0);
}

QString formatReais(qint64 cents)
{
    const bool negative = cents < 0;
    // Negating through cents + 1 keeps the most negative qint64 from overflowing before the
    // unsigned conversion.
    const quint64 magnitude = negative ? quint64(-(cents + 1)) + 1 : quint64(cents);
    const QString units = QString::number(magnitude / 100);
    QString grouped;
    for (qsizetype i = 0; i < units.size(); ++i) {
        // A dot goes before each digit that starts a group of three counted from the right, so
        // 123456789 cents prints "1.234.567,89".
        if (i > 0 && (units.size() - i) % 3 == 0)
            grouped += u'.';
        grouped += units[i];
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped + u',' +
           QString::number(magnitude % 100).rightJustified(2, u'0');
}

BoletoCodes boletoCodes(const BoletoDocument &doc)
{
    BoletoCodes codes;
    // Sum of the rounded lines, so that the printed lines add up to the slip's value.
    for (const BoletoItem &item : doc.itens)
        codes.totalCents += toCents(item.total);
    // The check applies to the sum, so a negative line passes as long as the total is not
    // negative.
    if (codes.totalCents < 0)
        throw std::invalid_argument("boleto: the total is negative");

    if (doc.tipoGuia == GuiaArrecadacao) {
        ArrecadacaoFields fields;
        fields.valueId = doc.valueId;
        fields.cents = codes.totalCents;
        fields.orgao = doc.febrabanCode;
        fields.campoLivre = arrecadacaoCampoLivre(doc.divida, doc.vencimento);
        codes.barcode44 = arrecadacaoBarcode(fields);
        codes.linhaDigitavel = arrecadacaoLinhaDigitavel(codes.barcode44);
    } else if (doc.tipoGuia == GuiaBanco) {
        BankSlipInput input;
        input.banco = doc.banco;
        input.agencia = doc.agencia;
        input.conta = doc.conta;
        input.carteira = doc.carteira;
        input.convenio = doc.convenio;
        input.nossoNumero = doc.nossoNumero;
        input.extra = doc.extras;
        codes.bank = bankSlipFields(input);
        // The bank code is trimmed here because bancoBarcode requires exactly 3 digits, while
        // bankSlipFields trims only its own copy.
        codes.barcode44 = bancoBarcode(doc.banco.trimmed(), codes.totalCents, doc.vencimento,
                                       codes.bank.campoLivre);
        codes.linhaDigitavel = bancoLinhaDigitavel(codes.barcode44);
    } else {
        throw std::invalid_argument("boleto: tipoGuia must be 0 (bank) or 1 (arrecadação)");
    }
    return codes;
}

} // namespace tavo::boleto
