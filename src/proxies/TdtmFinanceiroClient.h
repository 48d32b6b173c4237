#pragma once

#include "ProxyMacros.h"

namespace tavo {
class ClientDataSet;
}

// Proxy of the server class TdtmFinanceiro: one method per server method, in catalog order.
TAVO_DECLARE_PROXY(TdtmFinanceiro, TAVO_FINANCEIRO_METHODS)
