#include "store/Identifiers.h"

namespace tavo::server {

namespace {

// Modulo-11 check digit with the weights 2..9 repeated from the right.
QChar checkDigit(QStringView digits)
{
    int sum = 0;
    int weight = 2;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += digits[i].digitValue() * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int rest = sum % 11;
    return QChar(u'0' + (rest < 2 ? 0 : 11 - rest));
}

} // namespace

QString cnpjWithCheckDigits(const QString &base12)
{
    QString cnpj = digitsOnly(base12).left(12);
    cnpj.append(checkDigit(cnpj));
    cnpj.append(checkDigit(cnpj));
    return cnpj;
}

bool isValidCnpj(const QString &cnpj)
{
    const QString digits = digitsOnly(cnpj);
    return digits.size() == 14 && cnpjWithCheckDigits(digits.left(12)) == digits;
}

QString formatCnpj(const QString &cnpj)
{
    const QString d = digitsOnly(cnpj);
    if (d.size() != 14)
        return cnpj;
    return QStringLiteral("%1.%2.%3/%4-%5")
        .arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
}

std::optional<int> parseCompanyCode(const QString &text)
{
    bool ok = false;
    const int code = text.trimmed().toInt(&ok, 10);
    if (!ok || code < 0)
        return std::nullopt;
    return code;
}

} // namespace tavo::server
