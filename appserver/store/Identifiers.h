#pragma once

#include "shared/common/Digits.h"

#include <QString>
#include <optional>

namespace tavo::server {

// Taxpayer lookups compare CNPJs by their digits alone, so users may type them with or
// without punctuation and with surrounding blanks.
using tavo::digitsOnly;

// True for 14 digits (punctuation allowed) whose two check digits are right.
bool isValidCnpj(const QString &cnpj);
// "11.222.333/0001-81" from 14 digits; the input unchanged when it is not 14 digits.
QString formatCnpj(const QString &cnpj);
// The 14 digits of the CNPJ whose first 12 digits are `base12`.
QString cnpjWithCheckDigits(const QString &base12);

// Company codes arrive as text typed by users: "7", "007" and " 7 " are company 7.
// Anything that is not a decimal number gives nothing.
std::optional<int> parseCompanyCode(const QString &text);

} // namespace tavo::server
