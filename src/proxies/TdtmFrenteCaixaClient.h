#pragma once

#include "ProxyMacros.h"

namespace tavo {
class ClientDataSet;
}

// Proxy of the server class TdtmFrenteCaixa: one method per server method, in catalog order.
TAVO_DECLARE_PROXY(TdtmFrenteCaixa, TAVO_FRENTECAIXA_METHODS)
