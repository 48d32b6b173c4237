#pragma once
// The bank slip's free field (positions 20-44 of the bar code), "nosso número" as printed
// and the agency/beneficiary-code field as printed, in the layout of the bank that
// collects the slip. One layout per bank (and per agreement size for Banco do Brasil), from
// the banks' own layout manuals; docs/boleto.md lists them with their sources.
//
// Bad or incomplete input throws std::invalid_argument with a message that names the field.

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace tavo::boleto {

// What a company's bank settings and the boleto give the layout.
struct BankSlipInput
{
    QString banco;       // "001", "104", "237", "341", "033", "756"
    QString agencia;     // as banks write it: "3306", "3306-2"
    QString conta;       // as banks write it: "10456-7" (banks whose layout uses it)
    QString carteira;    // wallet (BB 18, Bradesco 09, Itaú 109, Caixa 1, Santander 102, Sicoob 1)
    QString convenio;    // agreement or beneficiary code (BB, Caixa, Santander, Sicoob)
    QString nossoNumero; // the sequence the company assigns: digits, no prefix, no DV
    QMap<QString, QString> extra; // bank-specific inputs, see bankSlipExtras()
};

struct BankSlipFields
{
    QString campoLivre;    // 25 digits
    QString nossoNumero;   // as printed: "12345670000000123", "06/00000000525-P"
    QString agenciaCodigo; // as printed: "3306-2 / 10456-7", "1825/245274-0"
    QString carteira;      // as printed: "18-019", "RG"
};

// The fields of a bank slip in its bank's layout.
BankSlipFields bankSlipFields(const BankSlipInput &input);

// The same checks without the result: empty when the input makes a slip, else the reason.
QString bankSlipProblem(const BankSlipInput &input);

// The banks with a layout here, as 3-digit codes.
QStringList supportedBanks();
bool isSupportedBank(const QString &banco);

// A bank-specific input passed in BankSlipInput::extra.
struct BankSlipExtra
{
    QString banco;
    QString name;
    QString description;
};
QList<BankSlipExtra> bankSlipExtras();

} // namespace tavo::boleto
