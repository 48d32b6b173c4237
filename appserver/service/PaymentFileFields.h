#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>

namespace tavo::server {

// Reading the fixed-width records of the banks' payment files. Every reader refuses a
// file at the first thing wrong with it, with the line at fault.

// Throws tavo::Exception "linha N: why".
[[noreturn]] void refuseLine(int line, const QString &why);

// The file's lines without their ends (LF or CR LF); a last line end is optional.
QList<QByteArray> fileLines(const QByteArray &file);

// Refuses the file at the first record that is not `length` characters long.
void checkRecordLengths(const QList<QByteArray> &lines, int length);

bool allDigits(QByteArrayView field);

// A field of a record by its 1-based positions, as the layouts number them.
QByteArray recordField(const QByteArray &record, int from, int to);

// A numeric field; refuses the line when it is not all digits.
qint64 numericField(const QByteArray &record, int from, int to, int line, const char *what);

// An 8-digit date field in `format` ("yyyyMMdd", "ddMMyyyy"); refuses the line when it is
// not one.
QDate dateField(const QByteArray &record, int from, int line, const char *what,
                const QString &format);

// SHA-256 of the file's bytes, which makes a repeat detectable.
QString fileDigest(const QByteArray &file);

} // namespace tavo::server
