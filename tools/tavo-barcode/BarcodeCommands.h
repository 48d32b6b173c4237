#pragma once
// The commands of tavo-barcode over parsed arguments. Each returns the lines it prints
// (name, value) or throws std::invalid_argument with the reason (exit status 2).

#include "CodeCheck.h"

#include <QStringList>

namespace tavo::barcode {

// args: everything after the command name.
Lines bankCommand(const QStringList &args);
Lines collectionCommand(const QStringList &args);

// "841.91", "0.00", "12" -> cents; anything else throws.
qint64 parseAmount(const QString &text);

// The --help text, with the bank-specific --extra names.
QString helpText();

} // namespace tavo::barcode
