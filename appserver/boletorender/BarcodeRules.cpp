/*
 * Computes check digits and assembles the 44-digit bar code and the linha digitável for both slip
 * kinds: the product-8 arrecadação document and the bank slip. The builders validate lengths and
 * digits, pad values with padDigits or centsField, and insert a general DV computed over the other
 * 43 digits. The linha-digitável functions cut an existing bar code into blocks and append a DV to
 * each block. parseBankNumber is shared with the bank layouts, and every input error throws
 * std::invalid_argument through fail.
 */
#include "boletorender/BarcodeRules.h"

#include <stdexcept>

namespace tavo::boleto {

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw std::invalid_argument(message.toStdString());
}

void requireDigits(QStringView text, qsizetype length, const char *what)
{
    // Length and digits are checked together, so a wrong length fails even when every character is
    // a digit.
    bool ok = text.size() == length;
    for (QChar c : text)
        ok = ok && c >= u'0' && c <= u'9';
    if (!ok)
        fail(QStringLiteral("%1: expected %2 digits, got \"%3\"")
                 .arg(QLatin1String(what))
                 .arg(length)
                 .arg(text.toString()));
}

// Empty text passes and returns 0; the returned size lets formatLinhaDigitavel test length and
// digits in one condition.
int requireAllDigits(QStringView text, const char *what)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            fail(QStringLiteral("%1: not a digit string: \"%2\"")
                     .arg(QLatin1String(what), text.toString()));
    return int(text.size());
}

// Left-pads with zeros; a value longer than the width is an error, never cut.
QString padDigits(const QString &digits, int width, const char *what)
{
    if (digits.size() > width)
        fail(QStringLiteral("%1: more than %2 digits: \"%3\"")
                 .arg(QLatin1String(what))
                 .arg(width)
                 .arg(digits));
    return digits.rightJustified(width, u'0');
}

int mod11Remainder(QStringView digits)
{
    // Throws on any non-digit before summing; for example "123" sums to 16 and leaves remainder 5.
    requireAllDigits(digits, "mod11");
    int sum = 0;
    int weight = 2;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += digits[i].digitValue() * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    return sum % 11;
}

QString centsField(qint64 cents, int width, const char *what)
{
    // Negative values fail before padding; the width is 11 digits for arrecadação and 10 for bank
    // slips, and padDigits throws beyond it.
    if (cents < 0)
        fail(QStringLiteral("%1: negative value").arg(QLatin1String(what)));
    return padDigits(QString::number(cents), width, what);
}

bool usesMod10(QChar valueId)
{
    // Value ids 6 and 7 select modulo 10, and any other value selects modulo 11.
    return valueId == u'6' || valueId == u'7';
}

const QDate kFactorBase(1997, 10, 7);

} // namespace

int mod10(QStringView digits)
{
    requireAllDigits(digits, "mod10");
    int sum = 0;
    int weight = 2;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const int product = digits[i].digitValue() * weight;
        // The digits of each product are added, so a 7 at weight 2 gives 14 and counts as 1 + 4 =
        // 5.
        sum += product / 10 + product % 10;
        weight = weight == 2 ? 1 : 2;
    }
    const int remainder = sum % 10;
    // For "12" the sum is 2×2 + 1×1 = 5, so the DV is 5; a sum of 10 gives 0.
    return remainder == 0 ? 0 : 10 - remainder;
}

int mod11Arrecadacao(QStringView digits)
{
    const int remainder = mod11Remainder(digits);
    // Remainder 5 gives 6, while remainders 0 and 1 give 0.
    return remainder <= 1 ? 0 : 11 - remainder;
}

int mod11Banco(QStringView digits)
{
    const int dv = 11 - mod11Remainder(digits);
    // Remainders 0 and 1 give 11 and 10, and both are printed as 1.
    return (dv == 0 || dv > 9) ? 1 : dv;
}

QString arrecadacaoCampoLivre(qint64 divida, const QDate &vencimento)
{
    if (!vencimento.isValid())
        fail(QStringLiteral("vencimento: invalid date"));
    if (divida < 0)
        fail(QStringLiteral("divida: negative number %1").arg(divida));
    // 8 date digits + 17 debt digits = 25, the width arrecadacaoBarcode requires.
    return vencimento.toString(u"yyyyMMdd") + padDigits(QString::number(divida), 17, "divida");
}

QString arrecadacaoBarcode(const ArrecadacaoFields &f)
{
    if (!f.segmento.isDigit() || f.segmento == u'0')
        fail(QStringLiteral("segmento: must be 1..9"));
    // The enum's underlying char is the digit itself, so the cast yields '6' or '8'.
    const QChar valueId = QChar::fromLatin1(char(f.valueId));
    if (valueId != u'6' && valueId != u'8')
        fail(QStringLiteral("valueId: must be 6 or 8"));
    requireDigits(f.orgao, 4, "orgao");
    requireDigits(f.campoLivre, 25, "campoLivre");

    // The 3-digit head and 40-digit tail (value 11, organ 4, free field 25) make the 43 digits the
    // DV covers; the DV is inserted as the 4th digit.
    const QString head = QStringLiteral("8") + f.segmento + valueId;
    const QString tail = centsField(f.cents, 11, "valor") + f.orgao + f.campoLivre;
    const QString withoutDv = head + tail;
    const int dv = usesMod10(valueId) ? mod10(withoutDv) : mod11Arrecadacao(withoutDv);
    return head + QString::number(dv) + tail;
}

QString arrecadacaoLinhaDigitavel(const QString &barcode44)
{
    requireDigits(barcode44, 44, "barcode");
    if (barcode44[0] != u'8')
        fail(QStringLiteral("barcode: not an arrecadação bar code"));
    // The value id, the third digit, chooses the DV rule for all four blocks.
    const bool m10 = usesMod10(barcode44[2]);
    QString out;
    out.reserve(48);
    for (int block = 0; block < 4; ++block) {
        const QString part = barcode44.mid(block * 11, 11);
        out += part;
        out += QString::number(m10 ? mod10(part) : mod11Arrecadacao(part));
    }
    return out;
}

int dueDateFactor(const QDate &vencimento)
{
    if (!vencimento.isValid())
        fail(QStringLiteral("vencimento: invalid date"));
    const qint64 days = kFactorBase.daysTo(vencimento);
    if (days < 1000)
        fail(QStringLiteral("vencimento: %1 is before the first due-date factor (2000-07-03)")
                 .arg(vencimento.toString(Qt::ISODate)));
    // 1000..9999 is a cycle of 9000 days; 2025-02-22 began the second one.
    return int((days - 1000) % 9000) + 1000;
}

BankNumber parseBankNumber(const QString &text, int maxDigits, const char *what)
{
    const QString t = text.trimmed();
    const qsizetype hyphen = t.indexOf(u'-');
    const QString body = hyphen < 0 ? t : t.left(hyphen);
    const QString dv = hyphen < 0 ? QString() : t.mid(hyphen + 1).trimmed();
    BankNumber out;
    // Dots may separate digits but may not open or close the body; "61.900-0" gives number "61900"
    // with check digit '0'.
    bool ok = !body.isEmpty() && !body.startsWith(u'.') && !body.endsWith(u'.');
    for (QChar c : body) {
        if (c >= u'0' && c <= u'9')
            out.number += c;
        else if (c != u'.')
            ok = false;
    }
    if (hyphen >= 0) {
        // Exactly one character must follow the hyphen, so "3306-" and "3306-12" fail; lowercase x
        // and p are stored in upper case.
        ok = ok && dv.size() == 1 &&
             (dv[0].isDigit() || dv[0].toUpper() == u'X' || dv[0].toUpper() == u'P');
        if (ok)
            out.checkDigit = dv[0].toUpper();
    }
    if (!ok)
        fail(QStringLiteral("%1: \"%2\" is not a number with an optional check digit "
                            "(e.g. 3306 or 3306-2)")
                 .arg(QLatin1String(what), text));
    if (out.number.size() > maxDigits)
        fail(QStringLiteral("%1: more than %2 digits before the check digit: \"%3\"")
                 .arg(QLatin1String(what))
                 .arg(maxDigits)
                 .arg(text));
    return out;
}

QString bancoCampoLivre(const QString &agencia, const QString &conta, const QString &nossoNumero)
{
    // 4 + 8 + 13 = 25 digits; any check digit written on agency or account is dropped.
    return parseBankNumber(agencia, 4, "agencia").number.rightJustified(4, u'0') +
           parseBankNumber(conta, 8, "conta").number.rightJustified(8, u'0') +
           padDigits(digitsOnly(nossoNumero), 13, "nossoNumero");
}

QString bancoBarcode(const QString &banco, qint64 cents, const QDate &vencimento,
                     const QString &campoLivre)
{
    requireDigits(banco, 3, "banco");
    requireDigits(campoLivre, 25, "campoLivre");
    const QString head = banco + QStringLiteral("9");
    const QString tail =
        QString::number(dueDateFactor(vencimento)) + centsField(cents, 10, "valor") + campoLivre;
    // The head (bank and currency 9) and the tail (factor 4, value 10, free field 25) make 43
    // digits, and the general DV goes between them as the 5th digit.
    return head + QString::number(mod11Banco(head + tail)) + tail;
}

QString bancoLinhaDigitavel(const QString &barcode44)
{
    requireDigits(barcode44, 44, "barcode");
    const QString &code = barcode44;
    // The first field is bank and currency plus the first 5 free-field digits; the next two take
    // the remaining 20 in tens, giving 10 + 11 + 11 + 1 + 14 = 47.
    const QString field1 = code.left(4) + code.mid(19, 5);
    const QString field2 = code.mid(24, 10);
    const QString field3 = code.mid(34, 10);
    return field1 + QString::number(mod10(field1)) + field2 + QString::number(mod10(field2)) +
           field3 + QString::number(mod10(field3)) + code.mid(4, 1) + code.mid(5, 14);
}

QString bancoComDigito(const QString &banco)
{
    requireDigits(banco, 3, "banco");
    // For "001": 1×2 = 2, remainder 2, DV 9, giving "001-9".
    return banco + u'-' + QString::number(mod11Arrecadacao(banco));
}

QString formatLinhaDigitavel(const QString &digits)
{
    const QString &d = digits;
    // A non-digit throws here, not in the length error at the end.
    if (digits.size() == 48 && requireAllDigits(d, "linha") == 48) {
        QStringList blocks;
        for (int i = 0; i < 4; ++i)
            blocks << d.mid(i * 12, 11) + u'-' + d.mid(i * 12 + 11, 1);
        return blocks.join(u' ');
    }
    if (digits.size() == 47 && requireAllDigits(d, "linha") == 47) {
        return d.mid(0, 5) + u'.' + d.mid(5, 5) + u' ' + d.mid(10, 5) + u'.' + d.mid(15, 6) + u' ' +
               d.mid(21, 5) + u'.' + d.mid(26, 6) + u' ' + d.mid(32, 1) + u' ' + d.mid(33, 14);
    }
    fail(QStringLiteral("linha digitável: expected 47 or 48 digits, got %1").arg(digits.size()));
}

} // namespace tavo::boleto
