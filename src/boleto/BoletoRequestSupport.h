#pragma once

#include <QChar>
#include <QString>

namespace tavo {

// The company code as the request tables hold it: the text read as a decimal integer
// ("007" is 7). Throws EConvertError when it is not one.
int companyCode(const QString &empresa);

// The characters of a number: digits, a leading sign, and only the last decimal separator.
QString keepNumberChars(const QString &text, QChar decimalSeparator);

} // namespace tavo
