#pragma once

#include "store/BoletoRequest.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

namespace tavo::server {

// One payment read from a bank's return file or a Pix statement.
struct ReceivedPayment
{
    int line = 0;     // line of the file, for the report
    QString code;     // the bar code (44 digits) or the Pix transaction id
    int divida = 0;   // the debt number the code names; 0 when it names none
    QDate paidOn;     // date paid
    QDate creditedOn; // date credited to the municipality
    qint64 cents = 0; // amount received
    QString bank;     // collecting bank
    QString agency;   // collecting agency
    QString authentication;
};

// A whole file, checked and ready to apply.
struct PaymentBatch
{
    QString kind;      // "FEBRABAN", "CNAB240" or "PIX"
    QString agreement; // the agreement the file names: FEBRABAN code (FEBRABAN), beneficiary
                       // code (CNAB 240); empty for Pix
    QString bank;      // CNAB 240: the bank whose agreement it is
    int sequence = 0;  // the file's sequence number per agreement; 0 for Pix
    QString digest;    // SHA-256 of the file's bytes, which makes a repeat detectable
    QString fileName;
    QList<ReceivedPayment> payments;
    QMap<QString, int> skipped; // records that are no payment, by what they are, for the report
};

// The kinds of divergence, as stored in RETORNO_DIVERGENCIA.TIPO.
namespace divergence {
inline const QString kValor = QStringLiteral("VALOR");               // amount differs
inline const QString kSubstituido = QStringLiteral("SUBSTITUIDO");   // superseded boleto paid
inline const QString kJaPago = QStringLiteral("JA_PAGO");            // installment already paid
inline const QString kDesconhecido = QStringLiteral("DESCONHECIDO"); // no boleto has the code
inline const QString kVencido = QStringLiteral("APOS_VENCIMENTO");   // paid after the due date
inline const QString kSequencia = QStringLiteral("SEQUENCIA");       // gap in the file sequence
} // namespace divergence

struct PaymentDivergence
{
    int line = 0; // 0: about the whole file
    QString kind;
    QString code;
    int divida = 0;
    QString message;
};

struct SettlementReport
{
    int fileId = 0;
    int company = 0;
    int applied = 0; // payments that settled their boleto
    QList<PaymentDivergence> divergences;
};

// Whether `code` is the code of the boleto `request` (the service computes the codes).
using BoletoCodeMatch = std::function<bool(const BoletoRequest &request, const QString &code)>;

} // namespace tavo::server
