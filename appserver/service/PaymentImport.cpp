#include "service/PaymentImport.h"

#include "service/BoletoDocument.h"
#include "service/Cnab240Return.h"
#include "service/PaymentFiles.h"
#include "shared/common/Exceptions.h"
#include "store/Store.h"

#include <QFile>
#include <QMap>
#include <cstdio>
#include <stdexcept>

namespace tavo::server {

namespace {

// The bar code the boleto was issued with. A superseded boleto prints none, but the
// taxpayer may still pay the code it had when it was live, so it is matched as issued.
bool barcodeMatches(const BoletoRequest &request, const QString &code)
{
    BoletoRequest asIssued = request;
    asIssued.supersededBy = 0;
    try {
        return boleto::boletoCodes(boletoDocument(asIssued)).barcode44 == code;
    } catch (const std::invalid_argument &) {
        return false; // a boleto whose settings changed since cannot have made this code
    }
}

// A bank slip's nosso número, as the bank's CNAB 240 return carries it.
bool nossoNumeroMatches(const BoletoRequest &request, const QString &ourNumber)
{
    if (request.tipoGuia != kGuiaBanco)
        return false;
    BoletoRequest asIssued = request;
    asIssued.supersededBy = 0;
    try {
        return nossoNumeroInReturn(
                   boleto::boletoCodes(boletoDocument(asIssued)).bank.nossoNumero) == ourNumber;
    } catch (const std::invalid_argument &) {
        return false;
    }
}

// The Pix code carries the debt number as its transaction id.
bool txidMatches(const BoletoRequest &request, const QString &txid)
{
    return !request.pixBrCode.isEmpty() && QString::number(request.divida) == txid;
}

void printReport(const SettlementReport &report, const PaymentBatch &batch)
{
    QMap<QString, int> perKind;
    for (const PaymentDivergence &d : report.divergences) {
        ++perKind[d.kind];
        fprintf(stdout, "DIVERGENCIA linha %d %s codigo %s boleto %d: %s\n", d.line,
                qPrintable(d.kind), qPrintable(d.code), d.divida, qPrintable(d.message));
    }
    fprintf(stdout,
            "arquivo %s importado (registro %d): %lld pagamentos, %d baixados, %lld "
            "divergências\n",
            qPrintable(batch.fileName), report.fileId, qlonglong(batch.payments.size()),
            report.applied, qlonglong(report.divergences.size()));
    for (auto it = perKind.cbegin(); it != perKind.cend(); ++it)
        fprintf(stdout, "TOTAL %s %d\n", qPrintable(it.key()), it.value());
    for (auto it = batch.skipped.cbegin(); it != batch.skipped.cend(); ++it)
        fprintf(stdout, "IGNORADO %s %d (não é pagamento)\n", qPrintable(it.key()), it.value());
    fflush(stdout);
}

} // namespace

int importPaymentFile(const QString &dbFile, const QString &paymentFile, PaymentFileKind kind,
                      const QDateTime &now)
{
    try {
        QFile file(paymentFile);
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(
                QStringLiteral("não foi possível ler %1: %2").arg(paymentFile, file.errorString()));
        const QByteArray bytes = file.readAll();
        // A bank's return is told by its record length: 240 CNAB, else FEBRABAN's 150.
        const bool cnab240 = kind == PaymentFileKind::BankReturn && isCnab240(bytes);
        const PaymentBatch batch = kind == PaymentFileKind::PixStatement
                                       ? readPixStatement(bytes, paymentFile)
                                   : cnab240 ? readCnab240Return(bytes, paymentFile)
                                             : readFebrabanReturn(bytes, paymentFile);
        Store::initialize(dbFile); // brings an older store to the current schema
        Store store(dbFile);
        const BoletoCodeMatch matches = kind == PaymentFileKind::PixStatement ? txidMatches
                                        : cnab240                             ? nossoNumeroMatches
                                                                              : barcodeMatches;
        const SettlementReport report = store.importPayments(batch, matches, now);
        printReport(report, batch);
        return 0;
    } catch (const Exception &e) {
        fprintf(stderr, "tavo-server: arquivo %s recusado, nada aplicado: %s\n",
                qPrintable(paymentFile), qPrintable(e.message()));
        return 1;
    }
}

} // namespace tavo::server
