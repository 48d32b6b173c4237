#pragma once

#include <QtGlobal>
#include <functional>

namespace tavo::server {

// What one free query may cost, on either store. `cancelled` is asked now and then while it
// runs (the client left, the session ends); when it answers true the query stops at once.
struct QueryLimits
{
    int timeoutMs = 10 * 1000;
    int maxRows = 100000;
    qint64 maxBytes = 32LL * 1024 * 1024;
    std::function<bool()> cancelled;
};

} // namespace tavo::server
