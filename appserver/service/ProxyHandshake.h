#pragma once

#include "service/ServerConfig.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <optional>

namespace tavo::server {

// The address a new connection is served for, read on its raw socket before anything else
// (before any byte of the session, and before TLS): the peer's own address, or, when the
// peer is a trusted balancer, the desk's address from the PROXY header it must send first.
// Only the header's bytes are read; what follows stays on the socket for the session.
// Nothing when a trusted balancer's connection does not begin with a valid header by
// `deadline`: the connection is to be closed, and `refusal` says why.
std::optional<QHostAddress> connectionPeer(qintptr descriptor, const QHostAddress &socketPeer,
                                           const ServerConfig &config,
                                           const QDeadlineTimer &deadline, QString *refusal);

} // namespace tavo::server
