#pragma once
// Bar-code numbering of the two kinds of payment slip the server issues:
// the FEBRABAN "arrecadação" document (product 8, 44 digits, 48-digit linha
// digitável) and the bank slip, "boleto bancário" (44 digits, 47-digit linha
// digitável). Pure functions over digit strings; bad input throws
// std::invalid_argument with a message that names the field.

#include <QDate>
#include <QString>
#include <QStringView>

#include "shared/common/Digits.h"

namespace tavo::boleto {

// --- check digits ---------------------------------------------------------

// Weights 2,1,2,1... from the right, digits of each product summed;
// DV = 10 - sum % 10, and 0 when the remainder is 0.
int mod10(QStringView digits);

// Weights 2..9 repeating from the right; DV = 11 - sum % 11, and 0 when the
// remainder is 0 or 1 (arrecadação rule; also the rule of a bank code's DV).
int mod11Arrecadacao(QStringView digits);

// Weights 2..9 repeating from the right; DV = 11 - sum % 11, and 1 when that
// gives 0, 10 or 11 (general DV of the bank slip's bar code).
int mod11Banco(QStringView digits);

// --- arrecadação (product 8) ----------------------------------------------

// Third digit of the bar code: real value in reais, DVs by modulo 10 or 11.
enum class ValueId : char { RealMod10 = '6', RealMod11 = '8' };

inline constexpr QChar kSegmentoPrefeituras = u'1';

struct ArrecadacaoFields
{
    QChar segmento = kSegmentoPrefeituras;
    ValueId valueId = ValueId::RealMod10;
    qint64 cents = 0;   // 0 .. 99,999,999,999
    QString orgao;      // FEBRABAN code of the municipality, 4 digits
    QString campoLivre; // 25 digits, see arrecadacaoCampoLivre
};

// Our free field: due date AAAAMMDD (8) followed by the debt number
// zero-padded to 17 digits.
QString arrecadacaoCampoLivre(qint64 divida, const QDate &vencimento);

// 44 digits: 8, segment, value id, general DV, value (11), organ (4), free field (25).
QString arrecadacaoBarcode(const ArrecadacaoFields &fields);

// 48 digits: the bar code cut in four blocks of 11, each followed by its DV
// (modulo 10 or 11 as the bar code's value id says).
QString arrecadacaoLinhaDigitavel(const QString &barcode44);

// --- bank slip ------------------------------------------------------------

// Days from 1997-10-07, restarting at 1000 after 9999 (first restart on
// 2025-02-22). Throws for an invalid date or one before 2000-07-03 (factor 1000).
int dueDateFactor(const QDate &vencimento);

// An agency or account number as banks write it: digits (dots allowed between them),
// optionally followed by a hyphen and its check digit (a digit, X or P): "3306", "3306-2",
// "0400021-3", "1.234-X". Throws for anything else, or for more than `maxDigits` digits
// before the check digit.
struct BankNumber
{
    QString number;   // digits only
    QChar checkDigit; // null when none was written
};
BankNumber parseBankNumber(const QString &text, int maxDigits, const char *what);

// Our free field: agência (4) + conta (8) + nosso número (13), each zero-padded on the
// left; agency and account without their check digits.
QString bancoCampoLivre(const QString &agencia, const QString &conta, const QString &nossoNumero);

// 44 digits: bank (3), currency 9, general DV, due-date factor (4), value (10),
// free field (25).
QString bancoBarcode(const QString &banco, qint64 cents, const QDate &vencimento,
                     const QString &campoLivre);

// 47 digits: three fields of the bank, currency and free field, each with a
// modulo-10 DV, then the general DV, then factor and value.
QString bancoLinhaDigitavel(const QString &barcode44);

// The bank code followed by its DV, as printed on the slip: "001-9".
QString bancoComDigito(const QString &banco);

// --- display --------------------------------------------------------------

// 48 digits -> "81650000000-1 12345678901-2 ..."
// 47 digits -> "00190.00009 01234.567004 00000.001271 1 10000000012345"
QString formatLinhaDigitavel(const QString &digits);

using tavo::digitsOnly; // bar-code inputs are read by their digits

} // namespace tavo::boleto
