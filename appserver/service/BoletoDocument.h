#pragma once

#include "boletorender/BoletoRenderer.h"
#include "store/BoletoRequest.h"

namespace tavo::server {

// The document of a stored boleto: its own slip kind, the server's amounts, each of fees,
// costs and surcharge apart, and the supersede mark when a later boleto replaced it.
boleto::BoletoDocument boletoDocument(const BoletoRequest &request);

// Checks, before a boleto is stored, that its slip can be made: the codes of its kind with
// the company's bank data or FEBRABAN code, its due date and its value. Throws
// tavo::Exception "Boleto recusado: ..." naming what does not fit.
void checkPrintable(const BoletoRequest &request);

} // namespace tavo::server
