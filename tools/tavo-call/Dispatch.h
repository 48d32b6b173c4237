#pragma once

#include "CallResult.h"

#include <QStringList>

namespace tavo {
class TDBXConnection;
}

namespace tavo::call {

// Calls `method` through its proxy class on `connection`, with `args` parsed by the
// method's kinds (ArgumentParser). Throws EBadArgument for an argument that does not fit
// (before anything is sent) and the connection layer's errors unchanged.
CallResult callThroughProxy(TDBXConnection &connection, const MethodInfo &method,
                            const QStringList &args);

} // namespace tavo::call
