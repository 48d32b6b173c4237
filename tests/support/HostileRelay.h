#pragma once

#include <QString>
#include <memory>

namespace tavo::test {

// A broken or hostile network between the client and a server: a relay on a free loopback
// port that passes frames on until the client sends the triggering request, then misbehaves.
class HostileRelay
{
public:
    enum class Fault {
        Cut,      // the triggering request never reaches the server; the connection drops
        Truncate, // its answer arrives half, then the connection drops
        Corrupt,  // its answer arrives whole in length, with its bytes scrambled
        Garbage,  // instead of its answer, bytes that are no frame at all
        Stall,    // its answer never comes; the connection stays open
    };

    // `trigger` is "connect" or a command text such as "TdtmFinanceiro._GeraBoletoWEB"
    // (its execute triggers, not its prepare).
    HostileRelay(quint16 targetPort, Fault fault, const QString &trigger);
    ~HostileRelay();
    HostileRelay(const HostileRelay &) = delete;
    HostileRelay &operator=(const HostileRelay &) = delete;

    quint16 port() const;
    bool triggered() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tavo::test
