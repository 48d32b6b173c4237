#include "TdtmPrincipalClient.h"

TAVO_DEFINE_PROXY(TdtmPrincipal, TAVO_PRINCIPAL_METHODS)
