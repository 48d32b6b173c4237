#pragma once
// The static Pix BR Code ("Pix Copia e Cola") of a boleto: an EMV merchant-presented QR
// payload as the Central Bank's BR Code manual profiles it, with the boleto's amount and
// its debt number as the transaction id. Pure functions; bad input throws
// std::invalid_argument with a message that names the field.

#include <QByteArray>
#include <QList>
#include <QString>

namespace tavo::boleto {

struct PixCharge
{
    QString chave;    // the receiver's Pix key: CPF, CNPJ, e-mail, +55 phone or random key
    QString nome;     // merchant name: accents removed, cut to 25 characters
    QString cidade;   // merchant city: accents removed, cut to 15 characters
    qint64 cents = 0; // 0: the payer types the amount
    QString txid;     // up to 25 letters and digits; empty gives "***"
};

// The payload, ending in "6304" and its CRC16 as 4 upper-case hex digits.
QString pixBrCode(const PixCharge &charge);

// A key as the payload carries it, or throws: CPF (11 digits), CNPJ (14 digits),
// e-mail, phone "+55..." or random key (UUID); punctuation of CPF/CNPJ dropped.
QString pixKey(const QString &key);

// Text for merchant name and city: accents removed, upper case, only letters, digits,
// blanks and . , - / & ( ) left; runs of blanks squeezed; cut to `maxLength`.
QString pixText(const QString &text, int maxLength);

// CRC16-CCITT: polynomial 0x1021, initial value 0xFFFF, no reflection, no final XOR.
quint16 crc16Ccitt(const QByteArray &data);

// One data object of an EMV payload: two-digit id, its value (nested templates as text).
struct EmvField
{
    QString id;
    QString value;
};

// Splits a payload (or a template's value) into its data objects; throws for a malformed
// one (short length, bad id, length past the end).
QList<EmvField> parseEmv(const QString &payload);

// True when the payload's last object is 63 with the CRC16 of everything before its value.
bool pixCrcValid(const QString &payload);

} // namespace tavo::boleto
