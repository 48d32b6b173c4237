#pragma once

#include "store/Settlement.h"

#include <QByteArray>
#include <QString>

namespace tavo::server {

// Reading the payment files the banks return (docs/settlement.md). Each reader checks the
// whole file before anything is applied and throws tavo::Exception "linha N: ..." at the
// first thing wrong with it.

// FEBRABAN collection return (arrecadação by bar code): 150-character records, header A,
// details G, trailer Z.
PaymentBatch readFebrabanReturn(const QByteArray &file, const QString &fileName);

// Pix statement in CSV: a header line naming txid, amount, paid_at and end_to_end_id, then
// one payment a line.
PaymentBatch readPixStatement(const QByteArray &file, const QString &fileName);

// Whether a 44-digit bar code's check digits hold: the arrecadação rule when it starts
// with 8, the bank slip's general DV otherwise. An empty string when they do, else why not.
QString barcodeProblem(const QString &barcode);

} // namespace tavo::server
