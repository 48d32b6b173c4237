/*
 * Keeps a list of address/prefix subnets built from text entries and answers whether a peer
 * address falls in any of them. add turns IPv4-mapped IPv6 entries into plain IPv4 through
 * plainAddress. trusts checks both the plain and the raw form of the peer, so either spelling of
 * an address can match.
 */
#include "TrustedProxies.h"

namespace tavo::server {

bool TrustedProxies::add(const QString &entry)
{
    const QString text = entry.trimmed();
    if (text.isEmpty())
        return false;
    QPair<QHostAddress, int> subnet;
    if (text.contains(QLatin1Char('/'))) {
        subnet = QHostAddress::parseSubnet(text);
        if (subnet.first.isNull())
            return false;
    } else {
        // A shortened IPv4 address ("10.0.0" for 10.0.0.0) is more likely a typing slip.
        const QHostAddress address(text);
        const bool shortIPv4 =
            !text.contains(QLatin1Char(':')) && text.count(QLatin1Char('.')) != 3;
        // Scoped IPv6 addresses, such as one with a %interface suffix, are refused as well.
        if (address.isNull() || shortIPv4 || !address.scopeId().isEmpty())
            return false;
        subnet = {address, address.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128};
    }
    const QHostAddress plain = plainAddress(subnet.first);
    if (plain.protocol() != subnet.first.protocol() && subnet.second >= 96)
        subnet = {plain, subnet.second - 96}; // ::ffff:10.0.0.0/104 is 10.0.0.0/8
    m_subnets.append(subnet);
    return true;
}

bool TrustedProxies::trusts(const QHostAddress &address) const
{
    const QHostAddress plain = plainAddress(address);
    for (const auto &subnet : m_subnets)
        if (plain.isInSubnet(subnet) || address.isInSubnet(subnet))
            return true;
    return false;
}

QHostAddress plainAddress(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped && address.protocol() == QAbstractSocket::IPv6Protocol)
        return QHostAddress(v4);
    return address;
}

} // namespace tavo::server
