#pragma once

// The three proxies of the application server's classes.
#include "TdtmFinanceiroClient.h"
#include "TdtmFrenteCaixaClient.h"
#include "TdtmPrincipalClient.h"
