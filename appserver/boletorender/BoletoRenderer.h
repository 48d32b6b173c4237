#pragma once
// The boleto as a finished PDF document: the statement of the installments it
// pays and, at the foot of the last page, the payment slip with its linha
// digitável and its Interleaved 2 of 5 bar code.
//
// Needs a QGuiApplication (the server runs with QT_QPA_PLATFORM=offscreen);
// may be called from any thread once it exists. Text is set in DejaVu Sans
// (Liberation Sans / Arial when present instead); with no scalable font on the
// machine the text would be missing from the PDF.

#include "boletorender/BankLayouts.h"
#include "boletorender/BarcodeRules.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

namespace tavo::boleto {

enum TipoGuia { GuiaBanco = 0, GuiaArrecadacao = 1 };

struct BoletoItem
{
    QString receita;   // revenue (tax) name
    QString exercicio; // fiscal year
    int parcela = 0;   // installment number
    QString tipo;      // kind of debt (DIVIDA ATIVA ...), in a column of its own
    QDate vencimento;  // the installment's own due date
    double original = 0, correcao = 0, multa = 0, juros = 0;
    double honorarios = 0, custas = 0, acrescimo = 0, desconto = 0;
    double total = 0; // what is charged for the line; the slip's value is their sum
};

struct BoletoDocument
{
    int tipoGuia = GuiaArrecadacao;
    QString municipio;
    QString municipioCnpj;
    QString febrabanCode;                       // arrecadação: 4 digits
    ValueId valueId = ValueId::RealMod10;       // arrecadação: DVs by modulo 10 or 11
    QString banco, agencia, conta, nossoNumero; // bank slip (nosso número: the sequence)
    QString carteira, convenio;                 // bank slip: wallet, agreement
    QMap<QString, QString> extras;              // bank slip: the layout's named settings
    QString contribuinte;
    QString contribuinteCnpj;
    QString cadastro;
    qint64 divida = 0;
    QDate vencimento;
    QDate emissao;
    QList<BoletoItem> itens;
    // A boleto replaced by a later one is printed as such, without bar code or linha
    // digitável, so that it cannot be paid.
    qint64 substituidoPor = 0; // 0: live
    QDate substituidoEm;
    // The static Pix code ("Pix Copia e Cola") printed as a QR code beside the bar code and
    // as text; empty: the slip has none.
    QString pixBrCode;
};

// What a superseded boleto says where its payment codes would be.
inline constexpr const char16_t *kSubstituidoNaoPagar = u"SUBSTITUÍDO – NÃO PAGAR";

struct BoletoCodes
{
    QString barcode44;      // digits of the bar code
    QString linhaDigitavel; // 48 (arrecadação) or 47 (bank) digits
    qint64 totalCents = 0;  // value in the bar code
    BankSlipFields bank;    // bank slip: free field, nosso número, agency/code as printed
};

struct RenderedBoleto
{
    QByteArray pdf;
    QString barcode44;
    QString linhaDigitavel; // digits only; formatLinhaDigitavel() for display
    qint64 totalCents = 0;
};

// The bar code and linha digitável of a document, without drawing anything.
// The value is the sum of the items' totals, each rounded to cents.
// Throws std::invalid_argument when a field does not fit its place in the code.
BoletoCodes boletoCodes(const BoletoDocument &doc);

// Renders the A4 PDF. Throws std::invalid_argument (bad fields, as above) or
// std::runtime_error (the bar code or the PDF could not be produced).
RenderedBoleto renderBoleto(const BoletoDocument &doc);

// renderBoleto(doc).pdf
QByteArray renderBoletoPdf(const BoletoDocument &doc);

// Cents as Brazilians read them: 1234567 -> "12.345,67"; -5 -> "-0,05".
QString formatReais(qint64 cents);

// Reais to cents, rounded half away from zero.
qint64 toCents(double reais);

} // namespace tavo::boleto
