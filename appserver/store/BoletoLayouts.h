#pragma once

#include "shared/catalog/BoletoRequestLayouts.h"

namespace tavo::server {

using tavo::itensLayout;
using tavo::lancamentoLayout;

} // namespace tavo::server
