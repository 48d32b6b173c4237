#pragma once

#include <QtGlobal>
#include <deque>
#include <mutex>

namespace tavo::server {

// Who holds the server's connections. Authenticated sessions have slots of their own that
// only a right access code reaches; connections that have not authenticated yet share a
// separate, smaller pool, and when that pool is full the connection waiting longest is cut
// off to make room. Silent or trickling sockets therefore never keep a desk out: a desk's
// new connection always gets in, and sends its code at once.
class Admission
{
public:
    Admission(int maxSessions, int maxPending)
        : m_maxSessions(maxSessions), m_maxPending(maxPending)
    {
    }

    // Admits a new connection among the unauthenticated ones; returns its ticket.
    quint64 admit(qintptr descriptor);
    // Moves the connection to a session slot; false when every slot is taken or the
    // connection was cut off meanwhile.
    bool authenticate(quint64 ticket);
    // The connection ends (call before its socket closes).
    void leave(quint64 ticket, bool authenticated);

    int sessions() const;
    int pending() const;

private:
    struct Waiting
    {
        quint64 ticket;
        qintptr descriptor;
    };
    const int m_maxSessions;
    const int m_maxPending;
    mutable std::mutex m_mutex;
    std::deque<Waiting> m_pending; // oldest first
    int m_sessions = 0;
    quint64 m_next = 1;
};

} // namespace tavo::server
