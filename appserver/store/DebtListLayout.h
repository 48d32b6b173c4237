#pragma once

#include "shared/dataset/FieldDef.h"

namespace tavo::server {

// Columns of the debt list the client loads into its grid, in this order.
enum DebtListColumn : int {
    DL_MARCA,
    DL_VENC,
    DL_RECEITA,
    DL_EXERCICIO,
    DL_PARCELA,
    DL_VENCIMENTO,
    DL_TIPO,
    DL_VRORIGINAL,
    DL_VRCORRECAO,
    DL_VRMULTA,
    DL_VRJUROS,
    DL_VRHONORARIOS,
    DL_VRDESCONTO,
    DL_VRTOTAL,
    DL_DIVIDA,
    DL_CADASTRO,
    DL_TP,
    DL_VRDESCOPRINCIPAL,
    DL_VRDESCOCORRECAO,
    DL_VRDESCOMULTA,
    DL_VRDESCOJUROS,
    DL_VRCUSTA,
    DL_VRACRESCIMO,
    DL_SEGUNDAVIA,
    DL_BLOQUEADA,
    DL_SIMPLESNACIONAL,
    DL_COLUMN_COUNT
};

// The 26 fields of the debt list record with their kinds and sizes.
const FieldDefs &debtListLayout();

} // namespace tavo::server
