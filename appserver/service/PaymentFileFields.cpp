/*
 * Helpers shared by the payment-file readers: they split a file into lines, check fixed record
 * lengths, and cut fields by 1-based position. They parse fields as digits or dates, and refuse
 * the whole file with an exception that names the line.
 */
#include "service/PaymentFileFields.h"

#include "shared/common/Exceptions.h"

#include <QCryptographicHash>

namespace tavo::server {

void refuseLine(int line, const QString &why)
{
    throw Exception(QStringLiteral("linha %1: %2").arg(line).arg(why));
}

QList<QByteArray> fileLines(const QByteArray &file)
{
    QList<QByteArray> lines = file.split('\n');
    // A trailing newline leaves an empty last element after the split; only that one is dropped,
    // so a blank line inside the file remains and would fail a length check.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

void checkRecordLengths(const QList<QByteArray> &lines, int length)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].size() != length)
            refuseLine(i + 1, QStringLiteral("o registro tem %1 caracteres, não %2.")
                                  .arg(lines[i].size())
                                  .arg(length));
    }
}

bool allDigits(QByteArrayView field)
{
    if (field.isEmpty())
        return false;
    for (char c : field) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

QByteArray recordField(const QByteArray &record, int from, int to)
{
    // Positions 3 to 22 become mid(2, 20), twenty bytes with both ends included; a record shorter
    // than `to` yields a shorter field.
    return record.mid(from - 1, to - from + 1);
}

qint64 numericField(const QByteArray &record, int from, int to, int line, const char *what)
{
    const QByteArray f = recordField(record, from, to);
    // The digit check runs before toLongLong, so signs and spaces are refused, and so is an empty
    // field.
    if (!allDigits(f))
        refuseLine(line, QStringLiteral("%1 (posições %2 a %3) não é numérico: \"%4\".")
                             .arg(QString::fromUtf8(what))
                             .arg(from)
                             .arg(to)
                             .arg(QString::fromLatin1(f)));
    return f.toLongLong();
}

QDate dateField(const QByteArray &record, int from, int line, const char *what,
                const QString &format)
{
    const QByteArray f = recordField(record, from, from + 7);
    const QDate d = QDate::fromString(QString::fromLatin1(f), format);
    // The field must be all digits and also a real calendar date: 20240231 passes the digit check
    // but not isValid.
    if (!allDigits(f) || !d.isValid())
        refuseLine(line, QStringLiteral("%1 (posições %2 a %3) não é uma data %4: \"%5\".")
                             .arg(QString::fromUtf8(what))
                             .arg(from)
                             .arg(from + 7)
                             .arg(format == QLatin1String("ddMMyyyy") ? QStringLiteral("DDMMAAAA")
                                                                      : QStringLiteral("AAAAMMDD"))
                             .arg(QString::fromLatin1(f)));
    return d;
}

QString fileDigest(const QByteArray &file)
{
    // The digest is the SHA-256 hash as 64 lowercase hex characters.
    return QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex());
}

} // namespace tavo::server
