#pragma once

#include <QDateTime>
#include <QString>

namespace tavo::server {

// The kinds of payment file tavo-server imports: a bank's return (FEBRABAN collection by
// bar code, 150 positions, or a CNAB 240 collection return, told by the record length) and
// a Pix statement.
enum class PaymentFileKind { BankReturn, PixStatement };

// Reads, checks and applies one payment file to the store (docs/settlement.md), printing
// each divergence and the totals per kind on stdout, and why a file was refused on stderr.
// Returns the process's exit code: 0 applied (divergences reported included), 1 refused
// and nothing applied.
int importPaymentFile(const QString &dbFile, const QString &paymentFile, PaymentFileKind kind,
                      const QDateTime &now);

} // namespace tavo::server
