/*
 * Builds and checks static Pix payloads made of nested EMV data objects. pixBrCode cleans name and
 * city with pixText, normalises the key with pixKey, and nests id-length-value objects through
 * object. It then appends the CRC of the whole text, "6304" included. parseEmv and pixCrcValid
 * read a payload back. Bad input throws std::invalid_argument through fail.
 */
#include "boletorender/PixBrCode.h"

#include <QRegularExpression>

#include <stdexcept>

namespace tavo::boleto {

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw std::invalid_argument(message.toStdString());
}

// ID, two-digit length, value. Every value here is ASCII, so characters are bytes.
QString object(const char *id, const QString &value)
{
    // The length field has two digits, so values run from 1 to 99 characters.
    if (value.isEmpty() || value.size() > 99)
        fail(QStringLiteral("pix: field %1 must hold 1 to 99 characters").arg(QLatin1String(id)));
    // object("58", "BR") gives "5802BR".
    return QLatin1String(id) + QStringLiteral("%1").arg(value.size(), 2, 10, QChar(u'0')) + value;
}

QString amountText(qint64 cents)
{
    // 1234 cents gives "12.34" and 5 gives "0.05"; pixBrCode has already refused negative amounts.
    return QString::number(cents / 100) + u'.' +
           QStringLiteral("%1").arg(cents % 100, 2, 10, QChar(u'0'));
}

} // namespace

quint16 crc16Ccitt(const QByteArray &data)
{
    quint16 crc = 0xFFFF;
    for (char byte : data) {
        // Most significant bit first. The string "123456789" gives 0x29B1 under these settings.
        crc ^= quint16(quint8(byte)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QString pixText(const QString &text, int maxLength)
{
    // NFKD splits "é" into "e" and a combining accent, which the loop then drops; compatibility
    // forms also fold to plain letters.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue; // the accent of a decomposed letter
        const QChar u = c.toUpper();
        if ((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
            QStringView(u" .,-/&()").contains(u)) {
            // Leading blanks and repeated blanks are dropped; other whitespace becomes at most one
            // blank.
            if (u == u' ' && (out.isEmpty() || out.endsWith(u' ')))
                continue;
            out += u;
        } else if (c.isSpace()) {
            if (!out.isEmpty() && !out.endsWith(u' '))
                out += u' ';
        }
    }
    // Cut first, then trimmed, so a blank left at the cut is removed and the result can be shorter
    // than maxLength.
    return out.left(maxLength).trimmed();
}

QString pixKey(const QString &key)
{
    const QString k = key.trimmed();
    static const QRegularExpression email(
        QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}$"));
    static const QRegularExpression phone(QStringLiteral("^\\+55[1-9][0-9]{9,10}$"));
    static const QRegularExpression evp(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    static const QRegularExpression document(QStringLiteral("^[0-9./-]+$"));
    if (k.isEmpty())
        fail(QStringLiteral("pix key: required"));
    // Tried in order: an "@" means e-mail, a leading "+" means phone, then a UUID, then CPF or
    // CNPJ digits with punctuation.
    if (k.contains(u'@')) {
        if (k.size() > 77 || !email.match(k).hasMatch())
            fail(QStringLiteral("pix key: not an e-mail address: \"%1\"").arg(key));
        return k.toLower();
    }
    if (k.startsWith(u'+')) {
        if (!phone.match(k).hasMatch())
            fail(QStringLiteral("pix key: a phone key is +55, area code and number: \"%1\"")
                     .arg(key));
        return k;
    }
    // A UUID is accepted in either case and returned in lower case.
    if (evp.match(k.toLower()).hasMatch())
        return k.toLower();
    if (document.match(k).hasMatch()) {
        QString digits = k;
        digits.remove(QRegularExpression(QStringLiteral("[./-]")));
        // Only the digit count is checked: 11 for CPF, 14 for CNPJ. Check digits are not verified.
        if (digits.size() == 11 || digits.size() == 14)
            return digits;
    }
    fail(QStringLiteral("pix key: not a CPF, CNPJ, e-mail, phone or random key: \"%1\"").arg(key));
}

QString pixBrCode(const PixCharge &charge)
{
    const QString nome = pixText(charge.nome, 25);
    const QString cidade = pixText(charge.cidade, 15);
    if (nome.isEmpty())
        fail(QStringLiteral("pix: merchant name required"));
    if (cidade.isEmpty())
        fail(QStringLiteral("pix: merchant city required"));
    // The largest amount, 9999999999.99, is 13 characters.
    if (charge.cents < 0 || charge.cents > 999999999999LL) // 13 characters at most
        fail(QStringLiteral("pix: amount out of range"));
    static const QRegularExpression txidChars(QStringLiteral("^[A-Za-z0-9]{1,25}$"));
    const QString txid = charge.txid.isEmpty() ? QStringLiteral("***") : charge.txid;
    if (txid != u"***" && !txidChars.match(txid).hasMatch())
        fail(QStringLiteral("pix: txid is 1 to 25 letters and digits, got \"%1\"").arg(txid));

    // Template 26 nests the Pix GUI and the key; 52 is the category code and 53 the currency.
    QString payload = object("00", QStringLiteral("01")) +
                      object("26", object("00", QStringLiteral("br.gov.bcb.pix")) +
                                       object("01", pixKey(charge.chave))) +
                      object("52", QStringLiteral("0000")) + object("53", QStringLiteral("986"));
    // With no amount, object 54 is left out and the payer types the amount.
    if (charge.cents > 0)
        payload += object("54", amountText(charge.cents));
    // "6304" is id 63 with length 04 for the CRC, and the CRC covers everything up to and
    // including it.
    payload += object("58", QStringLiteral("BR")) + object("59", nome) + object("60", cidade) +
               object("62", object("05", txid)) + QStringLiteral("6304");
    return payload +
           QStringLiteral("%1").arg(crc16Ccitt(payload.toLatin1()), 4, 16, QChar(u'0')).toUpper();
}

QList<EmvField> parseEmv(const QString &payload)
{
    QList<EmvField> out;
    qsizetype at = 0;
    while (at < payload.size()) {
        // The id and the length take 4 characters between them.
        if (at + 4 > payload.size())
            fail(QStringLiteral("EMV: truncated object at %1").arg(at));
        const QString id = payload.mid(at, 2);
        bool digits = true;
        for (qsizetype i = at; i < at + 4; ++i)
            digits = digits && payload[i] >= u'0' && payload[i] <= u'9';
        if (!digits)
            fail(QStringLiteral("EMV: bad id or length at %1").arg(at));
        const int length = payload.mid(at + 2, 2).toInt();
        if (at + 4 + length > payload.size())
            fail(QStringLiteral("EMV: object %1 runs past the end").arg(id));
        // Values of nested templates stay raw text; parse them with another call.
        out.append({id, payload.mid(at + 4, length)});
        at += 4 + length;
    }
    return out;
}

bool pixCrcValid(const QString &payload)
{
    // The last 8 characters must be "6304" followed by the 4 CRC digits.
    if (payload.size() < 8 || payload.mid(payload.size() - 8, 4) != u"6304")
        return false;
    const QString body = payload.left(payload.size() - 4);
    // The hex is compared case-insensitively.
    return QStringLiteral("%1").arg(crc16Ccitt(body.toLatin1()), 4, 16, QChar(u'0')).toUpper() ==
           payload.right(4).toUpper();
}

} // namespace tavo::boleto
