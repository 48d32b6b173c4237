#include "TdtmFrenteCaixaClient.h"

TAVO_DEFINE_PROXY(TdtmFrenteCaixa, TAVO_FRENTECAIXA_METHODS)
