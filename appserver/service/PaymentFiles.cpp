/*
 * Parses the banks' payment files into a PaymentBatch and checks bar code check digits.
 * readFebrabanReturn checks the A header, every G detail and the Z trailer of a 150-character
 * return, verifying each bar code and matching the trailer's record count and total against what
 * was read. readPixStatement reads a four-column CSV with a fixed header, checking each column's
 * form and refusing a repeated end_to_end_id. Both readers fill in the batch's kind, file name and
 * digest, take the debt number from the payment code where they can, and return only once the
 * whole file has passed.
 */
#include "service/PaymentFiles.h"

#include "boletorender/BarcodeRules.h"
#include "service/PaymentFileFields.h"
#include "shared/common/Exceptions.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

namespace tavo::server {

namespace {

const QString kYmd = QStringLiteral("yyyyMMdd"); // FEBRABAN dates

// Our arrecadação free field ends with the debt number in 17 digits.
int debtOfBarcode(const QString &barcode)
{
    // Only arrecadação codes, which start with 8, carry a debt. Any other code, a non-number, zero
    // or a value beyond int gives 0, meaning no debt.
    if (!barcode.startsWith(QLatin1Char('8')))
        return 0;
    bool ok = false;
    const qint64 n = barcode.right(17).toLongLong(&ok);
    return ok && n > 0 && n <= std::numeric_limits<int>::max() ? int(n) : 0;
}

} // namespace

QString barcodeProblem(const QString &barcode)
{
    // The pattern is anchored, so it accepts exactly 44 ASCII digits; this also keeps every at()
    // below in range.
    static const QRegularExpression digits44(QStringLiteral("^[0-9]{44}$"));
    if (!digits44.match(barcode).hasMatch())
        return QStringLiteral("o código de barras não tem 44 dígitos");
    // For arrecadação the general check digit is the fourth digit; it is cut out and computed over
    // the other 43 digits.
    const QString rest = barcode.left(3) + barcode.mid(4);
    if (barcode.startsWith(QLatin1Char('8'))) {
        const QChar id = barcode.at(2);
        int dv = 0;
        // The third digit selects the rule: 6 or 7 means modulo 10, and 8 or 9 means the
        // arrecadação modulo 11.
        if (id == QLatin1Char('6') || id == QLatin1Char('7'))
            dv = boleto::mod10(rest);
        else if (id == QLatin1Char('8') || id == QLatin1Char('9'))
            dv = boleto::mod11Arrecadacao(rest);
        else
            return QStringLiteral("identificador de valor %1 desconhecido").arg(id);
        if (barcode.at(3).digitValue() != dv)
            return QStringLiteral("o dígito verificador geral do código de barras é %1, "
                                  "não %2")
                .arg(dv)
                .arg(barcode.at(3));
        return {};
    }
    // For a bank slip the check digit is the fifth digit, and the other 43 digits go to the bank
    // modulo 11 rule.
    const QString bankRest = barcode.left(4) + barcode.mid(5);
    const int dv = boleto::mod11Banco(bankRest);
    if (barcode.at(4).digitValue() != dv)
        return QStringLiteral("o dígito verificador geral do código de barras é %1, não %2")
            .arg(dv)
            .arg(barcode.at(4));
    return {};
}

PaymentBatch readFebrabanReturn(const QByteArray &file, const QString &fileName)
{
    constexpr int kRecord = 150;
    const QList<QByteArray> lines = fileLines(file);
    if (lines.size() < 2)
        refuseLine(qMax(1, int(lines.size())),
                   QStringLiteral("o arquivo precisa de um registro A e "
                                  "um registro Z."));
    // All record lengths are checked before any field is read, so the fixed positions below, which
    // reach at most 140, never run past a record.
    checkRecordLengths(lines, kRecord);

    PaymentBatch batch;
    batch.kind = QStringLiteral("FEBRABAN");
    batch.fileName = fileName;
    batch.digest = fileDigest(file);

    const QByteArray &header = lines.first();
    if (header.at(0) != 'A')
        refuseLine(1, QStringLiteral("o primeiro registro deve ser o A (header), não \"%1\".")
                          .arg(QLatin1Char(header.at(0))));
    if (header.at(1) != '2')
        refuseLine(1, QStringLiteral("o código de remessa é \"%1\"; um arquivo de retorno tem 2.")
                          .arg(QLatin1Char(header.at(1))));
    batch.agreement = QString::fromLatin1(recordField(header, 3, 22)).trimmed();
    if (batch.agreement.isEmpty())
        refuseLine(1, QStringLiteral("o código do convênio (posições 3 a 22) está em branco."));
    const QString bank = QString::fromLatin1(recordField(header, 43, 45));
    // The generation date is validated but not kept.
    dateField(header, 66, 1, "a data de geração", kYmd);
    batch.sequence = int(numericField(header, 74, 79, 1, "o número sequencial do arquivo (NSA)"));
    if (batch.sequence == 0)
        refuseLine(1, QStringLiteral("o número sequencial do arquivo (NSA) é zero."));

    qint64 sum = 0;
    // Every line between the first and the last is a detail; with exactly two lines there are
    // none.
    for (int i = 1; i + 1 < lines.size(); ++i) {
        const QByteArray &record = lines[i];
        const int line = i + 1;
        if (record.at(0) != 'G')
            refuseLine(line, QStringLiteral("entre o A e o Z só vêm registros G; este é \"%1\".")
                                 .arg(QLatin1Char(record.at(0))));
        ReceivedPayment p;
        p.line = line;
        p.paidOn = dateField(record, 22, line, "a data de pagamento", kYmd);
        p.creditedOn = dateField(record, 30, line, "a data de crédito", kYmd);
        p.code = QString::fromLatin1(recordField(record, 38, 81));
        if (const QString problem = barcodeProblem(p.code); !problem.isEmpty())
            refuseLine(line, problem + QStringLiteral(": %1.").arg(p.code));
        p.divida = debtOfBarcode(p.code);
        p.cents = numericField(record, 82, 93, line, "o valor recebido");
        // The fee and the record sequence are only checked to be digits; their values are not
        // used.
        numericField(record, 94, 100, line, "o valor da tarifa");
        numericField(record, 101, 108, line, "o número sequencial do registro (NSR)");
        p.bank = bank;
        p.agency = QString::fromLatin1(recordField(record, 109, 116)).trimmed();
        p.authentication = QString::fromLatin1(recordField(record, 118, 140)).trimmed();
        // Each value is at most 12 digits, and the sum is kept in qint64.
        sum += p.cents;
        batch.payments.append(p);
    }

    const int last = int(lines.size());
    const QByteArray &trailer = lines.last();
    if (trailer.at(0) != 'Z')
        refuseLine(last, QStringLiteral("o último registro deve ser o Z (trailer), não \"%1\".")
                             .arg(QLatin1Char(trailer.at(0))));
    const qint64 count = numericField(trailer, 2, 7, last, "o total de registros");
    // The count includes the header and the trailer, so a file with three G records must state 5.
    if (count != last)
        refuseLine(
            last,
            QStringLiteral("o trailer conta %1 registros; o arquivo tem %2.").arg(count).arg(last));
    const qint64 total = numericField(trailer, 8, 24, last, "o valor total recebido");
    // The total must equal the sum of the G values in cents exactly; for example, 1050 and 2000
    // require 3050.
    if (total != sum)
        refuseLine(last, QStringLiteral("o trailer soma %1 centavos; os registros G somam %2.")
                             .arg(total)
                             .arg(sum));
    return batch;
}

PaymentBatch readPixStatement(const QByteArray &file, const QString &fileName)
{
    const QList<QByteArray> lines = fileLines(file);
    if (lines.isEmpty())
        refuseLine(1, QStringLiteral("o extrato está vazio; a primeira linha nomeia as colunas."));
    // The header must name exactly these four columns in this order; spaces around the names are
    // allowed.
    const QStringList names = QString::fromUtf8(lines.first()).split(QLatin1Char(','));
    const QStringList expected = {QStringLiteral("txid"), QStringLiteral("amount"),
                                  QStringLiteral("paid_at"), QStringLiteral("end_to_end_id")};
    QStringList trimmed;
    for (const QString &n : names)
        trimmed << n.trimmed();
    if (trimmed != expected)
        refuseLine(1, QStringLiteral("as colunas devem ser %1, não %2.")
                          .arg(expected.join(QLatin1Char(',')), trimmed.join(QLatin1Char(','))));

    static const QRegularExpression txidRule(QStringLiteral("^[A-Za-z0-9]{1,25}$"));
    static const QRegularExpression amountRule(QStringLiteral("^([0-9]{1,11})\\.([0-9]{2})$"));
    static const QRegularExpression e2eRule(QStringLiteral("^[A-Za-z0-9]{1,35}$"));
    PaymentBatch batch;
    batch.kind = QStringLiteral("PIX");
    batch.fileName = fileName;
    batch.digest = fileDigest(file);
    QSet<QString> seen;
    // Data starts on the second line; a blank line splits into one column and is refused by the
    // column-count check.
    for (int i = 1; i < lines.size(); ++i) {
        const int line = i + 1;
        const QStringList cols = QString::fromUtf8(lines[i]).split(QLatin1Char(','));
        if (cols.size() != 4)
            refuseLine(line, QStringLiteral("a linha tem %1 colunas, não 4.").arg(cols.size()));
        ReceivedPayment p;
        p.line = line;
        p.code = cols[0].trimmed();
        if (!txidRule.match(p.code).hasMatch())
            refuseLine(line, QStringLiteral("txid inválido: \"%1\".").arg(p.code));
        const auto amount = amountRule.match(cols[1].trimmed());
        if (!amount.hasMatch())
            refuseLine(line, QStringLiteral("valor inválido: \"%1\" (use 123.45).").arg(cols[1]));
        // Amounts have exactly two decimals: 123.45 becomes 123 * 100 + 45 = 12345 cents. At most
        // 11 whole digits keep this well inside qint64.
        p.cents = amount.captured(1).toLongLong() * 100 + amount.captured(2).toInt();
        const QDateTime paidAt = QDateTime::fromString(cols[2].trimmed(), Qt::ISODate);
        if (!paidAt.isValid())
            refuseLine(line,
                       QStringLiteral("paid_at não é uma data e hora ISO: \"%1\".").arg(cols[2]));
        p.paidOn = paidAt.date();
        p.creditedOn = paidAt.date(); // Pix is credited when paid
        p.authentication = cols[3].trimmed();
        if (!e2eRule.match(p.authentication).hasMatch())
            refuseLine(line, QStringLiteral("end_to_end_id inválido: \"%1\".").arg(cols[3]));
        // A repeated end_to_end_id refuses the whole statement, not just the later line.
        if (seen.contains(p.authentication))
            refuseLine(line, QStringLiteral("o end_to_end_id %1 aparece duas vezes no extrato.")
                                 .arg(p.authentication));
        seen.insert(p.authentication);
        bool ok = false;
        // A txid that is a positive integer is taken as the debt number; any other gives 0. toInt
        // fails beyond int's range, so such a txid also gives 0.
        const int divida = p.code.toInt(&ok);
        p.divida = ok && divida > 0 ? divida : 0;
        p.bank = QStringLiteral("PIX");
        batch.payments.append(p);
    }
    return batch;
}

} // namespace tavo::server
