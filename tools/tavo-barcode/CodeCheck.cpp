/*
 * Checks a bank-slip or collection-slip code and reads its fields back as name/value lines in
 * print order. checkCode first keeps only the digits, then chooses a path by how many there are. A
 * 44-digit bar code goes straight to collectionBarcode if it starts with 8, or to bankBarcode
 * otherwise. A 47-digit bank line has its field check digits verified and is rearranged into the
 * bar code. A 48-digit collection line has its block check digits verified and removed. Both
 * readers check the general digit with the BarcodeRules helpers, and every rejection leaves
 * through fail as std::invalid_argument.
 */
#include "CodeCheck.h"

#include "boletorender/BarcodeRules.h"

#include <stdexcept>

namespace tavo::barcode {

using namespace tavo::boleto;

namespace {

[[noreturn]] void fail(const QString &message)
{
    // fail is [[noreturn]], so a caller such as checkCode can end its branches on it without a
    // return.
    throw std::invalid_argument(message.toStdString());
}

QString amountText(qint64 cents)
{
    // Splits the cents into whole units and a two-digit fraction: 84191 gives "841.91", and 5
    // gives "0.05".
    return QString::number(cents / 100) + u'.' +
           QString::number(cents % 100).rightJustified(2, u'0');
}

void expectDv(const QString &what, int found, int expected)
{
    // The message names both digits, so the user sees which digit was read and which was computed.
    if (found != expected)
        fail(QStringLiteral("invalid: %1 is %2, expected %3").arg(what).arg(found).arg(expected));
}

// The factor names a day in each 9000-day cycle since 1997-10-07; the one nearest to today.
QDate dueFromFactor(int factor, const QDate &today)
{
    // Tries the factor in four cycles, at base+factor, +9000, +18000 and +27000 days, and keeps
    // the one nearest to today. Because the comparison is strict, a tie keeps the earlier date.
    // For example, factor 1000 gives base+1000 or base+10000 days, and a today near base+10000
    // picks the second.
    const QDate base(1997, 10, 7);
    QDate best;
    for (int cycle = 0; cycle < 4; ++cycle) {
        const QDate d = base.addDays(factor + qint64(cycle) * 9000);
        // On the first pass best is still invalid, so the first candidate is always taken.
        if (!best.isValid() || qAbs(d.daysTo(today)) < qAbs(best.daysTo(today)))
            best = d;
    }
    return best;
}

// b must hold 44 digits. Digits 0–2 are the bank, 3 is the currency, 4 is the general check digit,
// 5–8 the factor, 9–18 the amount in cents and 19–43 the free field.
Lines bankBarcode(const QString &b, const QDate &today)
{
    if (b[3] != u'9')
        fail(QStringLiteral("invalid: currency digit is %1, expected 9 (real)").arg(b[3]));
    // The general digit is computed over the other 43 digits, with position 4 left out.
    expectDv(QStringLiteral("the general check digit"), b[4].digitValue(),
             mod11Banco(QString(b.left(4) + b.mid(5))));
    const int factor = b.mid(5, 4).toInt();
    const qint64 cents = b.mid(9, 10).toLongLong();
    QString due = QStringLiteral("none");
    // A factor of 0 means there is no due date. Factors 1–999 are rejected, and 1000 or more are
    // placed in a cycle relative to today.
    if (factor >= 1000)
        due = dueFromFactor(factor, today).toString(Qt::ISODate);
    else if (factor != 0)
        fail(QStringLiteral("invalid: due-date factor %1 is below 1000").arg(factor));
    return {{QStringLiteral("kind"), QStringLiteral("bank")}, {QStringLiteral("bank"), b.left(3)},
            {QStringLiteral("amount"), amountText(cents)},    {QStringLiteral("due"), due},
            {QStringLiteral("free-field"), b.mid(19)},        {QStringLiteral("barcode"), b},
            {QStringLiteral("linha"), bancoLinhaDigitavel(b)}};
}

// b holds 44 digits starting with 8. Digit 1 is the segment, 2 the value kind, 3 the general check
// digit and 4–14 the value, followed by the company and the free field.
Lines collectionBarcode(const QString &b)
{
    const QChar kind = b[2];
    if (kind < u'6' || kind > u'9')
        fail(QStringLiteral("invalid: value kind %1, expected 6, 7, 8 or 9").arg(kind));
    // Kinds 6 and 7 use module 10 and kinds 8 and 9 use module 11. The same choice also applies to
    // each block of the line built below.
    const bool m10 = kind == u'6' || kind == u'7';
    const QString rest = b.left(3) + b.mid(4);
    expectDv(QStringLiteral("the general check digit"), b[3].digitValue(),
             m10 ? mod10(rest) : mod11Arrecadacao(rest));
    // Kinds 6 and 8 print the value as an amount in cents; kinds 7 and 9 print the 11 digits as
    // they are, under "reference".
    const bool real = kind == u'6' || kind == u'8';
    // Segment 6 names the company by 8 digits of its CNPJ, the others by 4.
    const int companyDigits = b[1] == u'6' ? 8 : 4;
    // FEBRABAN suggests the due date, AAAAMMDD, at the start of the free field (the
    // municipality's slips put it there); "none" when it does not read as a date.
    const QString free = b.mid(15 + companyDigits);
    // Text that is not a valid yyyyMMdd date gives an invalid QDate, which falls through to
    // "none".
    const QDate due = QDate::fromString(free.left(8), QStringLiteral("yyyyMMdd"));
    // The year window also turns digits that happen to form a date far outside 1997–2099 into
    // "none".
    const bool hasDue = due.isValid() && due.year() >= 1997 && due.year() <= 2099;
    QString linha;
    // Builds the 48-digit line from four 11-digit blocks, each followed by its own check digit.
    // Block 0 covers digits 0–10 and block 3 covers digits 33–43.
    for (int block = 0; block < 4; ++block) {
        const QString part = b.mid(block * 11, 11);
        linha += part + QString::number(m10 ? mod10(part) : mod11Arrecadacao(part));
    }
    return {{QStringLiteral("kind"), QStringLiteral("collection")},
            {QStringLiteral("segment"), b.mid(1, 1)},
            {QStringLiteral("value-kind"), QString(kind)},
            {real ? QStringLiteral("amount") : QStringLiteral("reference"),
             real ? amountText(b.mid(4, 11).toLongLong()) : b.mid(4, 11)},
            {QStringLiteral("company"), b.mid(15, companyDigits)},
            {QStringLiteral("due"), hasDue ? due.toString(Qt::ISODate) : QStringLiteral("none")},
            {QStringLiteral("free-field"), free},
            {QStringLiteral("barcode"), b},
            {QStringLiteral("linha"), linha}};
}

} // namespace

Lines checkCode(const QString &code, const QDate &today)
{
    QString d;
    // Only spaces, dots and hyphens may separate digits, so the pasted forms "8.4 1-2" and "8412"
    // both read as the same digits.
    for (QChar c : code) {
        if (c >= u'0' && c <= u'9')
            d += c;
        else if (c != u' ' && c != u'.' && c != u'-')
            fail(QStringLiteral("invalid: unexpected character '%1'").arg(c));
    }
    // Any first digit other than 8 is read as a bank bar code, and its currency digit is checked
    // there.
    if (d.size() == 44)
        return d[0] == u'8' ? collectionBarcode(d) : bankBarcode(d, today);
    if (d.size() == 48) {
        if (d[0] != u'8')
            fail(QStringLiteral("invalid: a 48-digit linha digitável starts with 8"));
        // The module follows the value-kind digit, just as in collectionBarcode, which checks that
        // digit's range afterwards.
        const bool m10 = d[2] == u'6' || d[2] == u'7';
        QString barcode;
        for (int block = 0; block < 4; ++block) {
            // Block i occupies digits 12i to 12i+10, and its check digit is at 12i+11. For
            // example, block 2 is digits 24–34 with its check at 35.
            const QString part = d.mid(block * 12, 11);
            expectDv(QStringLiteral("the check digit of block %1").arg(block + 1),
                     d[block * 12 + 11].digitValue(), m10 ? mod10(part) : mod11Arrecadacao(part));
            barcode += part;
        }
        return collectionBarcode(barcode);
    }
    if (d.size() == 47) {
        // The fields are 0–8 checked by digit 9, 10–19 checked by 20, and 21–30 checked by 31.
        // Digit 32 is not checked here; bankBarcode checks it as the general digit.
        for (const auto &[start, length, number] : {std::tuple{0, 9, 1}, {10, 10, 2}, {21, 10, 3}})
            expectDv(QStringLiteral("the check digit of field %1").arg(number),
                     d[start + length].digitValue(), mod10(d.mid(start, length)));
        // Rebuilds the 44 digits in bar-code order: bank and currency (4), general digit (1),
        // factor and amount (14), then the three free-field pieces (5+10+10).
        const QString barcode =
            d.left(4) + d.mid(32, 1) + d.mid(33, 14) + d.mid(4, 5) + d.mid(10, 10) + d.mid(21, 10);
        return bankBarcode(barcode, today);
    }
    // Every length other than 44, 47 or 48 ends here, including 0 when the code has no digits.
    fail(QStringLiteral("invalid: %1 digits; a bar code has 44, a linha digitável 47 (bank) or "
                        "48 (collection)")
             .arg(d.size()));
}

} // namespace tavo::barcode
