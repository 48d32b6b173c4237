// Settling installments from payment files: the store side of --import-return and
// --import-pix. The whole file is applied in one write transaction or not at all.
#include "shared/common/Exceptions.h"
#include "store/SqlSupport.h"
#include "store/Store.h"

#include <QSqlQuery>
#include <cmath>

namespace tavo::server {

namespace {

QString withoutLeadingZeros(const QString &code)
{
    QString s = code.trimmed();
    while (s.size() > 1 && s.startsWith(QLatin1Char('0')))
        s.remove(0, 1);
    return s;
}

QString reais(qint64 cents)
{
    return QStringLiteral("R$ %1,%2")
        .arg(cents / 100)
        .arg(qAbs(cents % 100), 2, 10, QLatin1Char('0'));
}

qint64 boletoCents(const BoletoRequest &request)
{
    qint64 cents = 0;
    for (const BoletoItem &item : request.items)
        cents += std::llround(item.total * 100.0);
    return cents;
}

} // namespace

SettlementReport Store::importPayments(const PaymentBatch &batch, const BoletoCodeMatch &matches,
                                       const QDateTime &now)
{
    SettlementReport report;
    // The agreement is checked before the lock: companies do not change during an import.
    if (batch.kind != QLatin1String("PIX")) {
        for (const BoletoCompany &company : companies()) {
            if (withoutLeadingZeros(company.febraban) == withoutLeadingZeros(batch.agreement))
                report.company = company.code;
        }
        if (report.company == 0)
            throw Exception(QStringLiteral("linha 1: o convênio %1 do arquivo não é o código "
                                           "FEBRABAN de nenhuma empresa.")
                                .arg(batch.agreement.trimmed()));
    }

    WriteTransaction transaction(db());
    QSqlQuery seen =
        prepareQuery(db(), QStringLiteral("SELECT NOME, IMPORTADO_EM FROM RETORNO_ARQUIVO"
                                          " WHERE RESUMO = ?"));
    execPrepared(seen, {batch.digest});
    if (seen.next())
        throw Exception(QStringLiteral("este arquivo já foi importado (%1, em %2); nada aplicado.")
                            .arg(seen.value(0).toString(), seen.value(1).toString()));

    const QString agreement = withoutLeadingZeros(batch.agreement);
    if (batch.sequence > 0) {
        QSqlQuery last = prepareQuery(
            db(),
            QStringLiteral("SELECT MAX(NSA) FROM RETORNO_ARQUIVO WHERE TIPO = ? AND CONVENIO = ?"));
        execPrepared(last, {batch.kind, agreement});
        const int lastSeq = last.next() ? last.value(0).toInt() : 0;
        if (batch.sequence <= lastSeq)
            throw Exception(QStringLiteral("linha 1: o número sequencial do arquivo (NSA %1) não é "
                                           "maior que o do último importado do convênio %2 (NSA "
                                           "%3); nada aplicado.")
                                .arg(batch.sequence)
                                .arg(agreement)
                                .arg(lastSeq));
        if (lastSeq > 0 && batch.sequence != lastSeq + 1)
            report.divergences.append(
                {1, divergence::kSequencia, QString::number(batch.sequence), 0,
                 QStringLiteral("faltam arquivos: o último importado do convênio %1 foi o NSA %2, "
                                "este é o NSA %3.")
                     .arg(agreement)
                     .arg(lastSeq)
                     .arg(batch.sequence)});
    }

    QSqlQuery insertFile = prepareQuery(
        db(),
        QStringLiteral("INSERT INTO RETORNO_ARQUIVO (TIPO, CONVENIO, NSA, RESUMO, NOME, COD_EMP,"
                       " IMPORTADO_EM, PAGAMENTOS, APLICADOS, DIVERGENCIAS)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0) RETURNING ID_RET"));
    execPrepared(insertFile, {batch.kind, agreement.isEmpty() ? QVariant() : QVariant(agreement),
                              batch.sequence > 0 ? QVariant(batch.sequence) : QVariant(),
                              batch.digest, batch.fileName, report.company,
                              now.toString(Qt::ISODate), int(batch.payments.size())});
    // RETURNING rather than lastInsertId(): PostgreSQL's driver has no last id for a table
    // without OIDs.
    if (!insertFile.next())
        throw Exception(QStringLiteral("Retorno: o arquivo não foi registrado"));
    report.fileId = insertFile.value(0).toInt();
    insertFile.finish();

    QSqlQuery owner = prepareQuery(
        db(), QStringLiteral("SELECT COD_EMP_LAN FROM LANCAMENTO WHERE BOLETO_DIV = ?"));
    QSqlQuery situation = prepareQuery(
        db(), QStringLiteral("SELECT SITUACAO FROM PARCELA WHERE COD_EMP = ? AND COD_DIV = ?"
                             " AND PARCELA = ? AND TP = ?"));
    QSqlQuery settle = prepareQuery(
        db(), QStringLiteral("UPDATE PARCELA SET SITUACAO = 'P' WHERE COD_EMP = ? AND COD_DIV = ?"
                             " AND PARCELA = ? AND TP = ? AND SITUACAO = 'A'"));
    QSqlQuery insertPayment = prepareQuery(
        db(), QStringLiteral("INSERT INTO PAGAMENTO (ID_RET, LINHA, CODIGO, BOLETO_DIV,"
                             " DATA_PAGAMENTO, DATA_CREDITO, VALOR_CENTAVOS, BANCO, AGENCIA,"
                             " AUTENTICACAO, NSA, APLICADO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                             " ?, ?)"));

    // Each payment reads its boleto afresh: memory stays flat however long the file, and a
    // second payment of the same boleto sees what the first one settled.
    auto boletoOf = [&](int divida) -> std::optional<BoletoRequest> {
        execPrepared(owner, {divida});
        const int company = owner.next() ? owner.value(0).toInt() : 0;
        owner.finish();
        if (company == 0 || (report.company != 0 && company != report.company))
            return std::nullopt;
        return readBoleto(company, divida);
    };

    for (const ReceivedPayment &payment : batch.payments) {
        auto diverge = [&](const QString &kind, const QString &message) {
            report.divergences.append({payment.line, kind, payment.code, payment.divida, message});
        };
        const std::optional<BoletoRequest> boleto =
            payment.divida > 0 ? boletoOf(payment.divida) : std::nullopt;
        bool applied = false;
        if (!boleto || !matches(*boleto, payment.code)) {
            diverge(divergence::kDesconhecido,
                    QStringLiteral("nenhum boleto tem o código %1.").arg(payment.code));
        } else {
            const BoletoRequest &request = *boleto;
            const qint64 due = boletoCents(request);
            QStringList alreadyPaid;
            for (const BoletoItem &item : request.items) {
                execPrepared(situation,
                             {request.company.code, item.debt, item.installment, item.tp});
                if (situation.next() && situation.value(0).toString() != QLatin1String("A"))
                    alreadyPaid << QStringLiteral("parcela %1 da dívida %2")
                                       .arg(item.installment)
                                       .arg(item.debt);
                situation.finish();
            }
            if (request.supersededBy != 0) {
                diverge(divergence::kSubstituido,
                        QStringLiteral("boleto %1 pago, mas substituído pelo boleto %2; parcelas "
                                       "não baixadas.")
                            .arg(request.divida)
                            .arg(request.supersededBy));
            } else if (!alreadyPaid.isEmpty()) {
                diverge(divergence::kJaPago, QStringLiteral("boleto %1 pago de novo: %2 já paga.")
                                                 .arg(request.divida)
                                                 .arg(alreadyPaid.join(QStringLiteral(", "))));
            } else if (payment.cents != due) {
                diverge(divergence::kValor,
                        QStringLiteral("boleto %1 de %2 pago com %3; parcelas não baixadas.")
                            .arg(request.divida)
                            .arg(reais(due), reais(payment.cents)));
            } else if (payment.paidOn.isValid() && payment.paidOn > request.dueDate) {
                diverge(divergence::kVencido,
                        QStringLiteral("boleto %1 vencido em %2 e pago em %3; não se recebe após "
                                       "o vencimento, parcelas não baixadas.")
                            .arg(request.divida)
                            .arg(request.dueDate.toString(QStringLiteral("dd/MM/yyyy")),
                                 payment.paidOn.toString(QStringLiteral("dd/MM/yyyy"))));
            } else {
                for (const BoletoItem &item : request.items)
                    execPrepared(settle,
                                 {request.company.code, item.debt, item.installment, item.tp});
                applied = true;
                ++report.applied;
            }
        }
        execPrepared(insertPayment,
                     {report.fileId, payment.line, payment.code,
                      payment.divida > 0 ? QVariant(payment.divida) : QVariant(),
                      payment.paidOn.toString(Qt::ISODate),
                      payment.creditedOn.toString(Qt::ISODate), payment.cents, payment.bank,
                      payment.agency, payment.authentication,
                      batch.sequence > 0 ? QVariant(batch.sequence) : QVariant(), applied ? 1 : 0});
    }

    QSqlQuery insertDivergence = prepareQuery(
        db(), QStringLiteral("INSERT INTO RETORNO_DIVERGENCIA (ID_RET, LINHA, TIPO, CODIGO,"
                             " BOLETO_DIV, MENSAGEM) VALUES (?, ?, ?, ?, ?, ?)"));
    for (const PaymentDivergence &d : std::as_const(report.divergences))
        execPrepared(insertDivergence, {report.fileId, d.line, d.kind, d.code,
                                        d.divida > 0 ? QVariant(d.divida) : QVariant(), d.message});
    QSqlQuery totals = prepareQuery(
        db(), QStringLiteral("UPDATE RETORNO_ARQUIVO SET APLICADOS = ?, DIVERGENCIAS = ?"
                             " WHERE ID_RET = ?"));
    execPrepared(totals, {report.applied, int(report.divergences.size()), report.fileId});
    transaction.commit();
    return report;
}

} // namespace tavo::server
