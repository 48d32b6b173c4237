#pragma once

#include "shared/dataset/FieldDef.h"

namespace tavo {

// The two tables of a boleto request, as the client builds them and the server reads them:
// the lançamento (one record describing the charge) and its items (one record per
// installment). Names, kinds and fixed-width sizes are part of the contract of
// _GeraBoletoWEB, like the method catalog.
const FieldDefs &lancamentoLayout(); // 48 fields, COD_EMP_LAN .. ENVIOUTJRJ_LAN
const FieldDefs &itensLayout();      // 26 fields, COD_EMP_ITS .. DESCOJ_ITS (note TP_PAR_TS)

} // namespace tavo
