#pragma once
// The bars of an Interleaved 2 of 5 symbol, laid out by zint, in millimetres.

#include <QList>
#include <QRectF>
#include <QString>

namespace tavo::boleto {

struct ItfBars
{
    QList<QRectF> bars; // dark bars, origin at the symbol's top-left corner
    double widthMm = 0; // start pattern to end of stop pattern, no quiet zones
    double heightMm = 0;
};

// Bars of `digits` (an even count of digits, no check digit added) with the
// given narrow-element width; zint draws wide elements three times as wide.
// Throws std::runtime_error with zint's message when zint refuses the data.
ItfBars itfBars(const QString &digits, double narrowMm, double heightMm);

} // namespace tavo::boleto
