#pragma once

#include "store/Settlement.h"

#include <QByteArray>
#include <QString>

namespace tavo::server {

// The bank's CNAB 240 collection return (cobrança, FEBRABAN 240 positions): a file header,
// lots of details in segment pairs T (the slip) and U (the amounts), lot trailers and a
// file trailer. Every record is checked before anything is applied; the first thing wrong
// throws tavo::Exception "linha N: ...". The liquidations (movement 06 and 17) are the
// payments; other movements (registrations confirmed, write-offs, fees) are not.
//
// The slip is named by the bank's nosso número, whose place in segment T is the bank's
// own: banks with a reading here are listed by cnab240Banks().
PaymentBatch readCnab240Return(const QByteArray &file, const QString &fileName);

// Banks whose CNAB 240 returns are read, as 3-digit codes.
QStringList cnab240Banks();

// Whether the file is a CNAB 240 one: its first record has 240 characters.
bool isCnab240(const QByteArray &file);

// The digits of a printed nosso número as CNAB 240 segment T carries it: without its check
// digit (after the last hyphen) and without separators.
QString nossoNumeroInReturn(const QString &printed);

} // namespace tavo::server
