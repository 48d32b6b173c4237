#pragma once

#include "service/AccessGuard.h"
#include "service/Admission.h"
#include "service/ServerConfig.h"
#include "shared/wire/MemoryBudget.h"

namespace tavo::server {

// What every session of one server shares to keep the others served: the connection
// slots, the access-code back-off and the memory for frames in flight.
struct ServerGuards
{
    explicit ServerGuards(const ServerConfig &config)
        : admission(config.maxSessions, config.maxPending),
          access(config.authFreeTries, config.authMaxWaitMs, config.authLogIntervalMs),
          frameMemory(config.maxFrameMemory)
    {
    }
    Admission admission;
    AccessGuard access;
    MemoryBudget frameMemory;
};

} // namespace tavo::server
