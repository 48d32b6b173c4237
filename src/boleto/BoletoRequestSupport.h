#pragma once

#include <QChar>
#include <QString>
#include <QVariant>

namespace tavo {

// Situation code of an item from the installment's TIPO (blanks trimmed, exact letters):
// 1 "DO EXERCICIO", 2 "DIVIDA ATIVA", 3 "DIVIDA AJUIZADA"; null for anything else.
QVariant situationCode(const QString &tipo);

// The company code as the request tables hold it: the text read as a decimal integer
// ("007" is 7). Throws EConvertError when it is not one.
int companyCode(const QString &empresa);

// The characters of a number: digits, a leading sign, and only the last decimal separator.
QString keepNumberChars(const QString &text, QChar decimalSeparator);

// Only the digits of `text`.
QString digitsOnly(const QString &text);

} // namespace tavo
