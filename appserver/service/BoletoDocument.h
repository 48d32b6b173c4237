#pragma once

#include "boletorender/BoletoRenderer.h"
#include "store/BoletoRequest.h"

#include <QMap>

namespace tavo::server {

// The document of a stored boleto: its own slip kind, the server's amounts, each of fees,
// costs and surcharge apart, and the supersede mark when a later boleto replaced it.
boleto::BoletoDocument boletoDocument(const BoletoRequest &request);

// Checks, before a boleto is stored, that its slip can be made: the codes of its kind with
// the company's bank data (in its bank's layout) or FEBRABAN code, its due date, its value
// and the company's Pix settings. Returns the Pix code to store with the boleto (empty
// when the company has no Pix key). Throws tavo::Exception "Boleto recusado: ..." naming
// what does not fit.
QString checkPrintable(const BoletoRequest &request);

// The static Pix code of a boleto: the company's key, name and city, the boleto's value
// and its debt number as the transaction id; empty when the company has no Pix key.
// Throws std::invalid_argument for settings a Pix code cannot carry.
QString pixBrCodeOf(const BoletoRequest &request, qint64 cents);

// EXTRAS_EMP, "variation=019;modality=01", as the bank layout's named settings.
QMap<QString, QString> bankExtras(const QString &extras);

// Why the company's standard slip could not be made with its settings (FEBRABAN code for
// the arrecadação slip; bank, agency, account, wallet and agreement for the bank slip; the
// Pix key and city); empty when it can.
QString companySlipProblem(const BoletoCompany &company);

} // namespace tavo::server
