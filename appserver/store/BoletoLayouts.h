#pragma once

#include "platform/dataset/FieldDef.h"

namespace tavo::server {

// The two tables of a boleto request as the client sends them: the lançamento
// (one record describing the charge) and its items (one record per installment).
// Sizes are those of the client's fixed-width text fields.
const FieldDefs &lancamentoLayout(); // 48 fields, COD_EMP_LAN .. ENVIOUTJRJ_LAN
const FieldDefs &itensLayout();      // 26 fields, COD_EMP_ITS .. DESCOJ_ITS (note TP_PAR_TS)

} // namespace tavo::server
