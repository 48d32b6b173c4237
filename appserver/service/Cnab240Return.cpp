/*
 * Reads a CNAB 240 collection return into a `PaymentBatch` and checks it record by record. The
 * order it expects is the file header, then lots made of a lot header, T/U detail pairs with
 * optional extra segments and a lot trailer, then the file trailer. Field positions that differ by
 * bank come from `kBanks` through `readingOf`, so only the banks listed there are read. Every
 * failed check goes to `refuseLine` with the 1-based line number. Running counts and sums of face
 * values are checked against each lot trailer and the file trailer.
 */
#include "service/Cnab240Return.h"

#include "service/PaymentFileFields.h"

#include <limits>

namespace tavo::server {

namespace {

// Every record must be exactly this long. `checkRecordLengths` enforces it before any field is
// read.
constexpr int kRecord = 240;
const QString kDmy = QStringLiteral("ddMMyyyy"); // CNAB 240 dates

// Where a bank puts what the FEBRABAN layout leaves to it.
struct BankReading
{
    const char *code;
    const char *name;
    // Positions are 1-based and inclusive, as `recordField` takes them. The bank code sits at 1-3.
    int agreementFrom, agreementTo; // the beneficiary code in the file header
    int lotAgreementFrom;           // the same code in each lot header
    int ourNumberFrom, ourNumberTo; // nosso número in segment T, without its check digit
    // sequenceDigits is how many trailing characters of the nosso número `sequenceNumber` reads.
    int sequenceDigits;             // the company's sequence at the end of nosso número
};

// Caixa (SIGCB): beneficiary code of 6 digits at 59-64 of the file header and 34-39 of the
// lot header; in segment T, modality (2: "14" registered, "24" without registration, both
// issued by the beneficiary) and the 15-digit sequence at 40-56.
const BankReading kBanks[] = {
    {"104", "CAIXA", 59, 64, 34, 40, 56, 15},
};

// Returns a pointer into the static table, or nullptr for a bank code with no entry.
const BankReading *readingOf(const QByteArray &bank)
{
    for (const BankReading &b : kBanks) {
        if (bank == b.code)
            return &b;
    }
    return nullptr;
}

QString latin1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// A record's kind (position 8) and, for details, its segment (position 14).
char kindOf(const QByteArray &record)
{
    // at(7) is position 8 counted from 1. The record length check beforehand keeps this in bounds.
    return record.at(7);
}

bool isLiquidation(const QByteArray &movement)
{
    // Only these two codes become payments. Every other movement is counted in skipped.
    return movement == "06" || movement == "17";
}

// A date that may be left as zeros: invalid then.
QDate optionalDate(const QByteArray &record, int from, int line, const char *what)
{
    // Eight zero digits mean no date, which gives an invalid QDate rather than an error. Any other
    // content must parse as ddMMyyyy.
    if (recordField(record, from, from + 7) == "00000000")
        return {};
    return dateField(record, from, line, what, kDmy);
}

// For Caixa, positions 40-56 hold 17 characters, for example "14000000000001234". Its right 15
// characters are "000000000001234", which gives 1234. Non-numeric text, zero, or a value above
// int's maximum gives 0.
int sequenceNumber(const QString &ourNumber, int digits)
{
    bool ok = false;
    const qint64 n = ourNumber.right(digits).toLongLong(&ok);
    return ok && n > 0 && n <= std::numeric_limits<int>::max() ? int(n) : 0;
}

} // namespace

QStringList cnab240Banks()
{
    QStringList banks;
    for (const BankReading &b : kBanks)
        banks << QString::fromLatin1(b.code);
    return banks;
}

bool isCnab240(const QByteArray &file)
{
    // Only about four records' worth of bytes is split into lines, so a large file is not scanned.
    // The result is true only when the first line has exactly 240 characters.
    const QList<QByteArray> lines = fileLines(file.left(4 * kRecord));
    return !lines.isEmpty() && lines.first().size() == kRecord;
}

QString nossoNumeroInReturn(const QString &printed)
{
    QString number = printed;
    // Everything from the last hyphen on is dropped, then only digits are kept. For example,
    // "14.0000.1234-5" becomes "1400001234". Without a hyphen, every digit is kept.
    if (const qsizetype dash = number.lastIndexOf(QLatin1Char('-')); dash >= 0)
        number.truncate(dash);
    QString digits;
    for (QChar c : std::as_const(number)) {
        if (c.isDigit())
            digits += c;
    }
    return digits;
}

PaymentBatch readCnab240Return(const QByteArray &file, const QString &fileName)
{
    const QList<QByteArray> lines = fileLines(file);
    if (lines.size() < 4)
        refuseLine(qMax(1, int(lines.size())),
                   QStringLiteral("o arquivo precisa de um header de arquivo, um lote (header e "
                                  "trailer) e um trailer de arquivo."));
    // After this every line has 240 characters, so the direct at() reads below cannot overrun.
    checkRecordLengths(lines, kRecord);

    PaymentBatch batch;
    batch.kind = QStringLiteral("CNAB240");
    batch.fileName = fileName;
    batch.digest = fileDigest(file);

    // File header.
    const QByteArray &header = lines.first();
    // Positions 4-7 hold the lot number. The file header's lot number is 0000.
    if (kindOf(header) != '0' || recordField(header, 4, 7) != "0000")
        refuseLine(1, QStringLiteral("o primeiro registro deve ser o header de arquivo (lote "
                                     "0000, tipo 0)."));
    const QByteArray bankCode = recordField(header, 1, 3);
    const BankReading *bank = readingOf(bankCode);
    if (!bank)
        refuseLine(1, QStringLiteral("o retorno CNAB 240 do banco %1 não é lido; são lidos os "
                                     "dos bancos %2.")
                          .arg(latin1(bankCode), cnab240Banks().join(QStringLiteral(", "))));
    batch.bank = latin1(bankCode);
    // at(142) is position 143, the remessa/retorno code.
    if (header.at(142) != '2')
        refuseLine(1, QStringLiteral("o código remessa/retorno (posição 143) é \"%1\"; um arquivo "
                                     "de retorno tem 2.")
                          .arg(QLatin1Char(header.at(142))));
    const QByteArray agreement = recordField(header, bank->agreementFrom, bank->agreementTo);
    // This call only checks that the agreement is numeric. The text itself is kept in agreement.
    numericField(header, bank->agreementFrom, bank->agreementTo, 1, "o código do beneficiário");
    batch.agreement = latin1(agreement);
    // The generation date is checked but not stored.
    dateField(header, 144, 1, "a data de geração", kDmy);
    batch.sequence = int(numericField(header, 158, 163, 1, "o número sequencial do arquivo (NSA)"));
    if (batch.sequence == 0)
        refuseLine(1, QStringLiteral("o número sequencial do arquivo (NSA) é zero."));

    const int last = int(lines.size());
    const QByteArray &trailer = lines.last();
    // The trailer must be the last line, so every lot lies between index 1 and last-2.
    if (kindOf(trailer) != '9' || recordField(trailer, 4, 7) != "9999" ||
        recordField(trailer, 1, 3) != bankCode)
        refuseLine(last, QStringLiteral("o último registro deve ser o trailer de arquivo (banco "
                                        "%1, lote 9999, tipo 9).")
                             .arg(batch.bank));

    int lots = 0;
    int i = 1;
    // i is a 0-based index into lines, and every reported line number is i+1.
    while (i < last - 1) {
        // Lot header.
        const QByteArray &lotHeader = lines[i];
        const int lotLine = i + 1;
        if (recordField(lotHeader, 1, 3) != bankCode)
            refuseLine(lotLine, QStringLiteral("o registro é do banco %1; o arquivo, do banco %2.")
                                    .arg(latin1(recordField(lotHeader, 1, 3)), batch.bank));
        if (kindOf(lotHeader) != '1')
            refuseLine(lotLine, QStringLiteral("depois do header de arquivo ou de um trailer de "
                                               "lote vem um header de lote (tipo 1), não o tipo "
                                               "\"%1\".")
                                    .arg(QLatin1Char(kindOf(lotHeader))));
        ++lots;
        const QByteArray lot = recordField(lotHeader, 4, 7);
        // Lots must be numbered 1, 2, 3… in file order.
        if (numericField(lotHeader, 4, 7, lotLine, "o número do lote") != lots)
            refuseLine(
                lotLine,
                QStringLiteral("o lote é o %1; o esperado era o %2.").arg(latin1(lot)).arg(lots));
        // Position 9 is the operation and positions 10-11 the service. A collection return has T
        // and 01.
        if (lotHeader.at(8) != 'T' || recordField(lotHeader, 10, 11) != "01")
            refuseLine(lotLine, QStringLiteral("o lote não é de retorno de cobrança (operação T, "
                                               "serviço 01): \"%1\", \"%2\".")
                                    .arg(QLatin1Char(lotHeader.at(8)))
                                    .arg(latin1(recordField(lotHeader, 10, 11))));
        // The lot header's code has the same width as the file header's. For Caixa that is
        // 64-59+1=6, read at 34-39.
        const int agreementSize = bank->agreementTo - bank->agreementFrom + 1;
        if (recordField(lotHeader, bank->lotAgreementFrom,
                        bank->lotAgreementFrom + agreementSize - 1) != agreement)
            refuseLine(lotLine,
                       QStringLiteral("o lote é do beneficiário %1; o arquivo, do %2.")
                           .arg(latin1(recordField(lotHeader, bank->lotAgreementFrom,
                                                   bank->lotAgreementFrom + agreementSize - 1)),
                                batch.agreement));

        // Details: pairs of segments T and U.
        int records = 1;
        // records starts at 1 because the lot header is record 1 of its lot. titles and faceValues
        // count every title, liquidated or not.
        int titles = 0;
        qint64 faceValues = 0;
        ++i;
        // Details are type 3 records. The loop stops at the lot trailer or at the file trailer's
        // index.
        while (i < last - 1 && kindOf(lines[i]) == '3') {
            const QByteArray &t = lines[i];
            const int tLine = i + 1;
            // at(13) is position 14, the segment letter. A U or other segment with no T before it
            // is refused here.
            if (t.at(13) != 'T')
                refuseLine(tLine, QStringLiteral("no retorno cada título vem num segmento T "
                                                 "seguido do U; este é o segmento \"%1\".")
                                      .arg(QLatin1Char(t.at(13))));
            // i+1 >= last-1 means the record after T would be the file trailer, so the U is
            // missing.
            if (i + 1 >= last - 1 || kindOf(lines[i + 1]) != '3' || lines[i + 1].at(13) != 'U')
                refuseLine(tLine + 1, QStringLiteral("o segmento T da linha %1 não é seguido do "
                                                     "segmento U.")
                                          .arg(tLine));
            const QByteArray &u = lines[i + 1];
            const int uLine = tLine + 1;
            // T and U are checked alike: same bank and lot, and a sequence at 9-13 equal to
            // records. The first title gets 2 and 3.
            for (int k : {tLine, uLine}) {
                const QByteArray &r = lines[k - 1];
                if (recordField(r, 1, 3) != bankCode || recordField(r, 4, 7) != lot)
                    refuseLine(k, QStringLiteral("o detalhe não é do banco %1, lote %2.")
                                      .arg(batch.bank, latin1(lot)));
                if (numericField(r, 9, 13, k, "o número do registro no lote") != records)
                    refuseLine(k, QStringLiteral("o registro é o %1 do lote; o esperado era o %2.")
                                      .arg(latin1(recordField(r, 9, 13)))
                                      .arg(records));
                ++records;
            }
            const QByteArray movement = recordField(t, 16, 17);
            // The movement code is checked for digits, but the raw text is what is compared and
            // stored.
            numericField(t, 16, 17, tLine, "o código de movimento");
            if (recordField(u, 16, 17) != movement)
                refuseLine(uLine, QStringLiteral("o segmento U tem o movimento %1; o T, o %2.")
                                      .arg(latin1(recordField(u, 16, 17)), latin1(movement)));
            ++titles;
            // Face values at 82-96 are added for every title, not just liquidations, because the
            // lot trailer's totals cover them all.
            faceValues += numericField(t, 82, 96, tLine, "o valor nominal do título");
            if (isLiquidation(movement)) {
                ReceivedPayment p;
                p.line = tLine;
                numericField(t, bank->ourNumberFrom, bank->ourNumberTo, tLine, "o nosso número");
                p.code = latin1(recordField(t, bank->ourNumberFrom, bank->ourNumberTo));
                // divida is 0 when the nosso número's trailing digits are zero, non-numeric or too
                // large.
                p.divida = sequenceNumber(p.code, bank->sequenceDigits);
                p.cents = numericField(u, 78, 92, uLine, "o valor pago");
                p.paidOn = dateField(u, 138, uLine, "a data da ocorrência (pagamento)", kDmy);
                p.creditedOn = optionalDate(u, 146, uLine, "a data do crédito");
                p.bank = latin1(recordField(t, 97, 99)).trimmed();
                p.agency = latin1(recordField(t, 100, 105)).trimmed();
                batch.payments.append(p);
            } else {
                // The key names the movement, so counts are grouped by code, for example
                // "movimento 02".
                ++batch.skipped[QStringLiteral("movimento %1").arg(latin1(movement))];
            }
            // Extra segments are still checked for bank, lot and sequence, and each one is
            // counted. That keeps records matching the trailer's count.
            i += 2;
            // Further segments of the same title (a bank's complements, W, Y…) are not read.
            while (i < last - 1 && kindOf(lines[i]) == '3' && lines[i].at(13) != 'T' &&
                   lines[i].at(13) != 'U') {
                const QByteArray &r = lines[i];
                if (recordField(r, 1, 3) != bankCode || recordField(r, 4, 7) != lot)
                    refuseLine(i + 1, QStringLiteral("o detalhe não é do banco %1, lote %2.")
                                          .arg(batch.bank, latin1(lot)));
                if (numericField(r, 9, 13, i + 1, "o número do registro no lote") != records)
                    refuseLine(i + 1, QStringLiteral("o registro é o %1 do lote; o esperado era o "
                                                     "%2.")
                                          .arg(latin1(recordField(r, 9, 13)))
                                          .arg(records));
                ++records;
                ++i;
            }
        }

        // Lot trailer.
        if (i >= last - 1 || kindOf(lines[i]) != '5')
            refuseLine(i + 1, QStringLiteral("o lote %1 não termina com um trailer de lote (tipo "
                                             "5).")
                                  .arg(latin1(lot)));
        // Reaching here means lines[i] is a type 5 record inside the file, so reading it is in
        // bounds.
        const QByteArray &lotTrailer = lines[i];
        const int trailerLine = i + 1;
        if (recordField(lotTrailer, 1, 3) != bankCode || recordField(lotTrailer, 4, 7) != lot)
            refuseLine(trailerLine, QStringLiteral("o trailer não é do banco %1, lote %2.")
                                        .arg(batch.bank, latin1(lot)));
        // The trailer counts itself. One T/U pair gives header 1, T 2, U 3, trailer 4, so the
        // trailer must say 4.
        ++records;
        const qint64 counted =
            numericField(lotTrailer, 18, 23, trailerLine, "a quantidade de registros do lote");
        if (counted != records)
            refuseLine(trailerLine, QStringLiteral("o trailer do lote conta %1 registros; o lote "
                                                   "tem %2.")
                                        .arg(counted)
                                        .arg(records));
        // Titles in simple collection, when the bank fills them in: every title of the lot.
        const qint64 simpleTitles = numericField(lotTrailer, 24, 29, trailerLine,
                                                 "a quantidade de títulos em cobrança simples");
        const qint64 simpleValue = numericField(lotTrailer, 30, 46, trailerLine,
                                                "o valor dos títulos em cobrança simples");
        // A trailer with zero titles and zero value skips this check. Otherwise both totals must
        // equal what the segments T added up.
        if ((simpleTitles != 0 || simpleValue != 0) &&
            (simpleTitles != titles || simpleValue != faceValues))
            refuseLine(trailerLine, QStringLiteral("o trailer do lote soma %1 títulos de %2 "
                                                   "centavos; os segmentos T somam %3 de %4.")
                                        .arg(simpleTitles)
                                        .arg(simpleValue)
                                        .arg(titles)
                                        .arg(faceValues));
        // Moves past the lot trailer to the next lot header, or to the file trailer, which ends
        // the loop.
        ++i;
    }

    // File trailer.
    if (lots == 0)
        refuseLine(last, QStringLiteral("o arquivo não tem nenhum lote."));
    // Positions 18-23 hold the lot count, and 24-29 the record count, which includes the file
    // header and trailer.
    const qint64 countedLots = numericField(trailer, 18, 23, last, "a quantidade de lotes");
    if (countedLots != lots)
        refuseLine(last, QStringLiteral("o trailer de arquivo conta %1 lotes; o arquivo tem %2.")
                             .arg(countedLots)
                             .arg(lots));
    const qint64 countedRecords =
        numericField(trailer, 24, 29, last, "a quantidade de registros do arquivo");
    // last is the number of lines, so every record in the file must be counted by the trailer.
    if (countedRecords != last)
        refuseLine(last, QStringLiteral("o trailer de arquivo conta %1 registros; o arquivo tem "
                                        "%2.")
                             .arg(countedRecords)
                             .arg(last));
    return batch;
}

} // namespace tavo::server
