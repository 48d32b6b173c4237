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

// Why the company's standard slip could not be made with its settings (FEBRABAN code for
// the arrecadação slip; bank, agency and account for the bank slip); empty when it can.
QString companySlipProblem(const BoletoCompany &company);

} // namespace tavo::server
