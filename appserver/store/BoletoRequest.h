#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace tavo::server {

// Everything the boleto document shows for one generated debt number, as plain data.
struct BoletoCompany
{
    int code = 0;
    QString name;       // the municipality
    QString cnpj;       // formatted
    QString febraban;   // 4-digit code of the arrecadação bar code
    QString padraoGuia; // "F": FEBRABAN arrecadação slip; otherwise a bank slip
    QString bank;
    QString agency;
    QString account;
    QString wallet;    // CARTEIRA_EMP
    QString agreement; // CONVENIO_EMP: agreement or beneficiary code
    QString extras;    // EXTRAS_EMP: bank-specific settings, "name=value;name=value"
    QString pixKey;    // PIXCHAVE_EMP; empty: the company's slips carry no Pix code
    QString pixCity;   // PIXCIDADE_EMP
};

struct BoletoTaxpayer
{
    QString registration; // COD_CNT
    QString name;
    QString cnpj; // formatted
};

struct BoletoItem
{
    int debt = 0;
    int installment = 0;
    int tp = 0;
    QString revenue; // RECEITA of the debt
    int year = 0;
    QString tipo;  // TIPO of the installment, trimmed
    QDate dueDate; // the installment's own due date when the boleto was made; may be invalid
    // The server's amounts on the day the boleto was made.
    double original = 0.0;
    double correction = 0.0;
    double fine = 0.0;
    double interest = 0.0;
    double fees = 0.0;
    double costs = 0.0;
    double surcharge = 0.0;
    double discount = 0.0;
    double total =
        0.0; // original + correction + fine + interest + fees + costs + surcharge - discount
};

// The slip kind is fixed when the boleto is stored, from the company's standard then.
inline constexpr int kGuiaBanco = 0;       // bank slip (boleto bancário)
inline constexpr int kGuiaArrecadacao = 1; // FEBRABAN arrecadação document

// The slip kind of a company standard: "F" exactly is arrecadação, anything else a bank slip
// (the client decides its TipoGuia by the same rule).
inline int tipoGuiaOf(const QString &padraoGuia)
{
    return padraoGuia == QLatin1String("F") ? kGuiaArrecadacao : kGuiaBanco;
}

struct BoletoRequest
{
    int divida = 0;        // the debt number generated for the boleto
    QDate dueDate;         // VENCI_LAN
    QDateTime generatedAt; // server's local time
    int tipoGuia = kGuiaArrecadacao;
    int supersededBy = 0;   // the later boleto that took over an installment; 0 while live
    QDateTime supersededAt; // when that happened
    BoletoCompany company;
    BoletoTaxpayer taxpayer;
    QList<BoletoItem> items; // in the order received
    double total = 0.0;      // sum of the items' totals
    QString pixBrCode;       // the Pix code stored with the boleto; empty: none
};

} // namespace tavo::server
