/*
 * Encodes text as a QR Code with zint at error correction level M and returns the dark modules as
 * rectangles in millimetres. zint's vector output is scaled so that each side measures modules ×
 * moduleMm. The unique_ptr frees the symbol on every path, including throws.
 */
#include "boletorender/QrModules.h"

#include <zint.h>

#include <memory>
#include <stdexcept>

namespace tavo::boleto {

QrModules qrModules(const QString &text, double moduleMm)
{
    if (text.isEmpty())
        throw std::invalid_argument("QR: nothing to encode");
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(),
                                                                    &ZBarcode_Delete);
    if (!symbol)
        throw std::runtime_error("QR: zint could not allocate a symbol");
    symbol->symbology = BARCODE_QRCODE;
    symbol->option_1 = 2; // error correction level M, as payment apps expect
    // The bytes are encoded as given, with no conversion of character sets.
    symbol->input_mode = DATA_MODE;
    symbol->show_hrt = 0;
    symbol->output_options = BARCODE_NO_QUIET_ZONES; // the page keeps its own margin

    const QByteArray data = text.toUtf8();
    const int rc = ZBarcode_Encode(
        symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
    if (rc >= ZINT_ERROR)
        throw std::runtime_error(std::string("QR: zint refused the data: ") + symbol->errtxt);
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector)
        throw std::runtime_error(std::string("QR: zint vector output failed: ") + symbol->errtxt);

    const zint_vector *vector = symbol->vector;
    // With no quiet zone, the vector width spans symbol->width modules: 25 modules at 0.5 mm over
    // a vector width of 50 gives 0.25 mm per unit.
    const double mmPerUnit = moduleMm * symbol->width / double(vector->width);
    QrModules out;
    out.modules = symbol->width;
    out.sideMm = symbol->width * moduleMm;
    // zint keeps the dark rectangles in a linked list that ends in null.
    for (const zint_vector_rect *r = vector->rectangles; r; r = r->next)
        out.dark.append(QRectF(r->x * mmPerUnit, r->y * mmPerUnit, r->width * mmPerUnit,
                               r->height * mmPerUnit));
    return out;
}

} // namespace tavo::boleto
