#pragma once

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

namespace tavo::server {

// The balancers whose connections begin with a PROXY header naming the desk they carry
// (--trusted-proxy). Connections from anywhere else are taken as they come: a header from
// them is not believed, it is just bytes of the protocol.
class TrustedProxies
{
public:
    // Adds "ADDR" or "ADDR/PREFIX" (IPv4 or IPv6); false when it is neither.
    bool add(const QString &entry);
    bool isEmpty() const { return m_subnets.isEmpty(); }
    bool trusts(const QHostAddress &address) const;

private:
    QList<QPair<QHostAddress, int>> m_subnets;
};

// An IPv4 address seen through an IPv6 socket (::ffff:192.0.2.7) as the IPv4 address it
// is, so that one desk has one key whichever way it arrived.
QHostAddress plainAddress(const QHostAddress &address);

} // namespace tavo::server
