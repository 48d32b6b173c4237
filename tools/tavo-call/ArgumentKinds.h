#pragma once

#include "shared/catalog/MethodCatalog.h"

#include <QString>

namespace tavo::call {

// The kind of a method's parameter as the proxy takes it, by the catalog's kind words. The
// catalog's ParamInfo gives the kind the wire carries, and an integer that the proxy writes as
// its decimal text travels as a string: it is an integer to whoever calls the method. The
// return value (past the parameters) has its wire kind.
QString argumentKindName(const MethodInfo &method, int position);

} // namespace tavo::call
