// Settling installments from payment files: the store side of --import-return and
// --import-pix. Every payment is matched to its boleto first, with reads only; the write
// transaction then re-reads only what a desk can change meanwhile (a boleto superseded, an
// installment paid) and applies the whole file, or nothing.
#include "shared/common/Exceptions.h"
#include "store/SqlSupport.h"
#include "store/Store.h"

#include <QHash>
#include <QSqlQuery>
#include <QThread>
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

bool isCnab240(const PaymentBatch &batch)
{
    return batch.kind == QLatin1String("CNAB240");
}

// The agreement as RETORNO_ARQUIVO keeps it: a CNAB 240 beneficiary code is only unique
// within its bank.
QString storedAgreement(const PaymentBatch &batch)
{
    const QString agreement = withoutLeadingZeros(batch.agreement);
    if (agreement.isEmpty() || !isCnab240(batch))
        return agreement;
    return batch.bank + QLatin1Char('/') + agreement;
}

// The boleto a payment's code names, as far as a desk cannot change it.
struct MatchedBoleto
{
    int payment = 0; // the first payment that matched it: its code is the boleto's
    int company = 0;
    int divida = 0;
    qint64 cents = 0; // the boleto's value
    QDate dueDate;
    struct Installment
    {
        int debt, installment, tp;
    };
    QList<Installment> installments;
};

// Refuses a file already imported, or one whose sequence number is not above the last of
// its agreement; returns that last number (0: none).
int checkNotImported(const QSqlDatabase &db, const PaymentBatch &batch)
{
    QSqlQuery seen = prepareQuery(
        db, QStringLiteral("SELECT NOME, IMPORTADO_EM FROM RETORNO_ARQUIVO WHERE RESUMO = ?"));
    execPrepared(seen, {batch.digest});
    if (seen.next())
        throw Exception(QStringLiteral("este arquivo já foi importado (%1, em %2); nada aplicado.")
                            .arg(seen.value(0).toString(), seen.value(1).toString()));
    seen.finish();
    if (batch.sequence <= 0)
        return 0;
    const QString agreement = storedAgreement(batch);
    QSqlQuery last = prepareQuery(
        db, QStringLiteral("SELECT MAX(NSA) FROM RETORNO_ARQUIVO WHERE TIPO = ? AND CONVENIO = ?"));
    execPrepared(last, {batch.kind, agreement});
    const int lastSeq = last.next() ? last.value(0).toInt() : 0;
    last.finish();
    if (batch.sequence <= lastSeq)
        throw Exception(QStringLiteral("linha 1: o número sequencial do arquivo (NSA %1) não é "
                                       "maior que o do último importado do convênio %2 (NSA "
                                       "%3); nada aplicado.")
                            .arg(batch.sequence)
                            .arg(agreement)
                            .arg(lastSeq));
    return lastSeq;
}

// The write transaction of an import: what a desk may have changed since the matching is
// read again, then the payments, their divergences and the file's totals are written.
void applyMatchedPayments(const QSqlDatabase &db, const PaymentBatch &batch,
                          const QList<MatchedBoleto> &boletos, const QList<int> &matchOf,
                          SettlementReport &report, const QDateTime &now)
{
    WriteTransaction transaction(db);
    const int lastSeq = checkNotImported(db, batch);
    const QString agreement = storedAgreement(batch);
    if (lastSeq > 0 && batch.sequence != lastSeq + 1)
        report.divergences.append(
            {1, divergence::kSequencia, QString::number(batch.sequence), 0,
             QStringLiteral("faltam arquivos: o último importado do convênio %1 foi o NSA %2, "
                            "este é o NSA %3.")
                 .arg(agreement)
                 .arg(lastSeq)
                 .arg(batch.sequence)});

    QSqlQuery insertFile = prepareQuery(
        db,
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

    // What a desk may have changed since the matching: a later boleto took over the
    // installments, or they were paid (also by an earlier payment of this file).
    QSqlQuery superseded = prepareQuery(
        db, dialectOf(db) == Dialect::PostgreSQL
                ? QStringLiteral("UPDATE LANCAMENTO SET SUBSTITUIDO_EM = SUBSTITUIDO_EM"
                                 " WHERE BOLETO_DIV = ? AND COD_EMP_LAN = ?"
                                 " RETURNING SUBSTITUIDO_POR")
                : QStringLiteral("SELECT SUBSTITUIDO_POR FROM LANCAMENTO WHERE BOLETO_DIV = ?"
                                 " AND COD_EMP_LAN = ?"));
    QSqlQuery situation = prepareQuery(
        db, QStringLiteral("SELECT SITUACAO FROM PARCELA WHERE COD_EMP = ? AND COD_DIV = ?"
                           " AND PARCELA = ? AND TP = ?"));
    QSqlQuery settle = prepareQuery(
        db, QStringLiteral("UPDATE PARCELA SET SITUACAO = 'P' WHERE COD_EMP = ? AND COD_DIV = ?"
                           " AND PARCELA = ? AND TP = ? AND SITUACAO = 'A'"));
    QSqlQuery insertPayment = prepareQuery(
        db, QStringLiteral("INSERT INTO PAGAMENTO (ID_RET, LINHA, CODIGO, BOLETO_DIV,"
                           " DATA_PAGAMENTO, DATA_CREDITO, VALOR_CENTAVOS, BANCO, AGENCIA,"
                           " AUTENTICACAO, NSA, APLICADO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                           " ?, ?)"));

    QHash<int, int> supersededOf; // matched boleto -> the boleto that took over, 0: none
    for (qsizetype i = 0; i < batch.payments.size(); ++i) {
        const ReceivedPayment &payment = batch.payments[i];
        auto diverge = [&](const QString &kind, const QString &message) {
            report.divergences.append({payment.line, kind, payment.code, payment.divida, message});
        };
        bool applied = false;
        if (matchOf[i] < 0) {
            diverge(divergence::kDesconhecido,
                    QStringLiteral("nenhum boleto tem o código %1.").arg(payment.code));
        } else {
            const MatchedBoleto &boleto = boletos[matchOf[i]];
            // Once per boleto: a file may pay one boleto many times, and PostgreSQL would
            // chain a row version per write within the transaction.
            auto seen = supersededOf.constFind(matchOf[i]);
            if (seen == supersededOf.cend()) {
                execPrepared(superseded, {boleto.divida, boleto.company});
                seen = supersededOf.insert(matchOf[i],
                                           superseded.next() ? superseded.value(0).toInt() : 0);
                superseded.finish();
            }
            const int supersededBy = *seen;
            QStringList alreadyPaid;
            for (const MatchedBoleto::Installment &item : boleto.installments) {
                execPrepared(situation, {boleto.company, item.debt, item.installment, item.tp});
                if (situation.next() && situation.value(0).toString() != QLatin1String("A"))
                    alreadyPaid << QStringLiteral("parcela %1 da dívida %2")
                                       .arg(item.installment)
                                       .arg(item.debt);
                situation.finish();
            }
            if (supersededBy != 0) {
                diverge(divergence::kSubstituido,
                        QStringLiteral("boleto %1 pago, mas substituído pelo boleto %2; parcelas "
                                       "não baixadas.")
                            .arg(boleto.divida)
                            .arg(supersededBy));
            } else if (!alreadyPaid.isEmpty()) {
                diverge(divergence::kJaPago, QStringLiteral("boleto %1 pago de novo: %2 já paga.")
                                                 .arg(boleto.divida)
                                                 .arg(alreadyPaid.join(QStringLiteral(", "))));
            } else if (payment.cents != boleto.cents) {
                diverge(divergence::kValor,
                        QStringLiteral("boleto %1 de %2 pago com %3; parcelas não baixadas.")
                            .arg(boleto.divida)
                            .arg(reais(boleto.cents), reais(payment.cents)));
            } else if (payment.paidOn.isValid() && payment.paidOn > boleto.dueDate) {
                diverge(divergence::kVencido,
                        QStringLiteral("boleto %1 vencido em %2 e pago em %3; não se recebe após "
                                       "o vencimento, parcelas não baixadas.")
                            .arg(boleto.divida)
                            .arg(boleto.dueDate.toString(QStringLiteral("dd/MM/yyyy")),
                                 payment.paidOn.toString(QStringLiteral("dd/MM/yyyy"))));
            } else {
                for (const MatchedBoleto::Installment &item : boleto.installments)
                    execPrepared(settle, {boleto.company, item.debt, item.installment, item.tp});
                applied = true;
                ++report.applied;
            }
        }
        execPrepared(insertPayment,
                     {report.fileId, payment.line, payment.code,
                      payment.divida > 0 ? QVariant(payment.divida) : QVariant(),
                      payment.paidOn.toString(Qt::ISODate),
                      payment.creditedOn.isValid()
                          ? QVariant(payment.creditedOn.toString(Qt::ISODate))
                          : QVariant(),
                      payment.cents, payment.bank, payment.agency, payment.authentication,
                      batch.sequence > 0 ? QVariant(batch.sequence) : QVariant(), applied ? 1 : 0});
    }

    QSqlQuery insertDivergence = prepareQuery(
        db, QStringLiteral("INSERT INTO RETORNO_DIVERGENCIA (ID_RET, LINHA, TIPO, CODIGO,"
                           " BOLETO_DIV, MENSAGEM) VALUES (?, ?, ?, ?, ?, ?)"));
    for (const PaymentDivergence &d : std::as_const(report.divergences))
        execPrepared(insertDivergence, {report.fileId, d.line, d.kind, d.code,
                                        d.divida > 0 ? QVariant(d.divida) : QVariant(), d.message});
    QSqlQuery totals =
        prepareQuery(db, QStringLiteral("UPDATE RETORNO_ARQUIVO SET APLICADOS = ?, DIVERGENCIAS = ?"
                                        " WHERE ID_RET = ?"));
    execPrepared(totals, {report.applied, int(report.divergences.size()), report.fileId});
    transaction.commit();
}

} // namespace

SettlementReport Store::importPayments(const PaymentBatch &batch, const BoletoCodeMatch &matches,
                                       const QDateTime &now)
{
    SettlementReport report;
    if (batch.kind != QLatin1String("PIX")) {
        for (const BoletoCompany &company : companies()) {
            const bool ours = isCnab240(batch) ? company.bank.trimmed() == batch.bank &&
                                                     withoutLeadingZeros(company.agreement) ==
                                                         withoutLeadingZeros(batch.agreement)
                                               : withoutLeadingZeros(company.febraban) ==
                                                     withoutLeadingZeros(batch.agreement);
            if (ours)
                report.company = company.code;
        }
        if (report.company == 0)
            throw Exception(
                isCnab240(batch)
                    ? QStringLiteral("linha 1: o beneficiário %1 do banco %2 não é o convênio de "
                                     "boleto bancário de nenhuma empresa.")
                          .arg(batch.agreement.trimmed(), batch.bank)
                    : QStringLiteral("linha 1: o convênio %1 do arquivo não é o código FEBRABAN "
                                     "de nenhuma empresa.")
                          .arg(batch.agreement.trimmed()));
    }
    // A repeat is refused before the matching work; the transaction checks again.
    checkNotImported(db(), batch);

    // Matching, with reads only: each boleto is read and its code made once, whatever the
    // number of payments that name it.
    QSqlQuery owner = prepareQuery(
        db(), QStringLiteral("SELECT COD_EMP_LAN FROM LANCAMENTO WHERE BOLETO_DIV = ?"));
    QList<MatchedBoleto> boletos;
    QHash<int, int> known; // divida -> index in boletos, -1: no boleto of the company
    QList<int> matchOf;    // per payment: index in boletos, -1: none
    matchOf.reserve(batch.payments.size());
    for (const ReceivedPayment &payment : batch.payments) {
        if (payment.divida <= 0) {
            matchOf.append(-1);
            continue;
        }
        if (const auto it = known.constFind(payment.divida); it != known.cend()) {
            if (*it < 0 || batch.payments[boletos[*it].payment].code == payment.code) {
                matchOf.append(*it);
                continue;
            }
            // Another code for a boleto that matched: it is checked like any other below.
        }
        execPrepared(owner, {payment.divida});
        const int company = owner.next() ? owner.value(0).toInt() : 0;
        owner.finish();
        std::optional<BoletoRequest> request;
        if (company != 0 && (report.company == 0 || company == report.company))
            request = readBoleto(company, payment.divida);
        int index = -1;
        if (request && matches(*request, payment.code)) {
            MatchedBoleto m;
            m.payment = int(matchOf.size());
            m.company = request->company.code;
            m.divida = request->divida;
            m.cents = boletoCents(*request);
            m.dueDate = request->dueDate;
            for (const BoletoItem &item : request->items)
                m.installments.append({item.debt, item.installment, item.tp});
            index = int(boletos.size());
            boletos.append(m);
        }
        if (!request)
            known.insert(payment.divida, -1);
        else if (index >= 0 && !known.contains(payment.divida))
            known.insert(payment.divida, index);
        matchOf.append(index);
    }
    known.clear();

    // On PostgreSQL another node's desk may supersede a matched boleto while this file is
    // applied. Each matched boleto's row is written (unchanged) when it is read again, so
    // that one of the two transactions fails as a conflict instead of both committing (a
    // live boleto on a paid installment); a row lock alone would not stop a repeatable-read
    // writer after this commit. The file is then applied again from the matching.
    const SettlementReport matched = report;
    constexpr int kTries = 5;
    for (int attempt = 1;; ++attempt) {
        report = matched;
        try {
            applyMatchedPayments(db(), batch, boletos, matchOf, report, now);
            return report;
        } catch (const WriteConflict &) {
            if (attempt >= kTries)
                throw Exception(QStringLiteral("Retorno recusado: o banco de dados está ocupado "
                                               "com os mesmos boletos; importe o arquivo de "
                                               "novo."));
            QThread::msleep(50 * attempt);
        }
    }
}

} // namespace tavo::server
