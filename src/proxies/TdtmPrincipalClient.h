#pragma once

#include "ProxyMacros.h"

namespace tavo {
class ClientDataSet;
}

// Proxy of the server class TdtmPrincipal: one method per server method, in catalog order.
TAVO_DECLARE_PROXY(TdtmPrincipal, TAVO_PRINCIPAL_METHODS)
