#pragma once

#include "service/AccessGuard.h"
#include "service/Admission.h"
#include "service/LogThrottle.h"
#include "service/ServerConfig.h"
#include "shared/wire/MemoryBudget.h"

namespace tavo::server {

// What every session of one server shares to keep the others served: the connection
// slots, the access-code back-off, the memory for frames in flight, and the log's patience
// with peers that fail the TLS handshake again and again.
struct ServerGuards
{
    explicit ServerGuards(const ServerConfig &config)
        : admission(config.maxSessions, config.maxPending),
          access(config.authFreeTries, config.authMaxWaitMs, config.authLogIntervalMs),
          frameMemory(config.maxFrameMemory), tlsRefusals(config.authLogIntervalMs)
    {
    }
    Admission admission;
    AccessGuard access;
    MemoryBudget frameMemory;
    LogThrottle tlsRefusals; // one line per address and interval
};

} // namespace tavo::server
