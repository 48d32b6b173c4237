#include "TdtmFinanceiroClient.h"

TAVO_DEFINE_PROXY(TdtmFinanceiro, TAVO_FINANCEIRO_METHODS)
