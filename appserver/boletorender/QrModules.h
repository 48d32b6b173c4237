#pragma once
// The dark modules of a QR Code symbol, laid out by zint, in millimetres.

#include <QList>
#include <QRectF>
#include <QString>

namespace tavo::boleto {

struct QrModules
{
    QList<QRectF> dark; // origin at the symbol's top-left corner, no quiet zone
    double sideMm = 0;  // the symbol is square
    int modules = 0;    // modules per side
};

// QR Code of `text` (ASCII, 8-bit mode), error correction level M, each module
// `moduleMm` wide. Throws std::runtime_error with zint's message when zint refuses it.
QrModules qrModules(const QString &text, double moduleMm);

} // namespace tavo::boleto
