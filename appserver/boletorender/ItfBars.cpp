#include "boletorender/ItfBars.h"

#include <zint.h>

#include <memory>
#include <stdexcept>

namespace tavo::boleto {

ItfBars itfBars(const QString &digits, double narrowMm, double heightMm)
{
    if (digits.isEmpty() || digits.size() % 2 != 0)
        throw std::invalid_argument("ITF: an even, non-zero count of digits is required");

    // One symbol per call: zint keeps no global state, so this is safe on any thread.
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(),
                                                                    &ZBarcode_Delete);
    if (!symbol)
        throw std::runtime_error("ITF: zint could not allocate a symbol");
    symbol->symbology = BARCODE_C25INTER;
    symbol->option_2 = 0; // no check digit of the symbology: the data carries its DVs
    symbol->show_hrt = 0; // the slip prints the linha digitável itself
    symbol->output_options = BARCODE_NO_QUIET_ZONES; // the page keeps its own clear margins
    symbol->height = float(heightMm / narrowMm);     // in X-dimensions

    const QByteArray data = digits.toLatin1();
    const int rc = ZBarcode_Encode(
        symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
    if (rc >= ZINT_ERROR)
        throw std::runtime_error(std::string("ITF: zint refused the data: ") + symbol->errtxt);
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector)
        throw std::runtime_error(std::string("ITF: zint vector output failed: ") + symbol->errtxt);

    // zint's vector units per module depend on its scale; measure them instead of assuming.
    const zint_vector *vector = symbol->vector;
    const double unitsPerModule = double(vector->width) / symbol->width;
    const double mmPerUnit = narrowMm / unitsPerModule;

    ItfBars out;
    out.widthMm = symbol->width * narrowMm;
    out.heightMm = heightMm;
    for (const zint_vector_rect *r = vector->rectangles; r; r = r->next) {
        out.bars.append(QRectF(r->x * mmPerUnit, r->y * mmPerUnit, r->width * mmPerUnit,
                               r->height * mmPerUnit));
    }
    return out;
}

} // namespace tavo::boleto
