#include "Admission.h"

#include <algorithm>
#include <sys/socket.h>

namespace tavo::server {

quint64 Admission::admit(qintptr descriptor)
{
    std::lock_guard lock(m_mutex);
    while (!m_pending.empty() && int(m_pending.size()) >= m_maxPending) {
        // Its thread is blocked reading: shutting the socket down wakes it, and it ends.
        // The descriptor is still open: a thread leaves this list before closing it.
        ::shutdown(int(m_pending.front().descriptor), SHUT_RDWR);
        m_pending.pop_front();
    }
    const quint64 ticket = m_next++;
    m_pending.push_back({ticket, descriptor});
    return ticket;
}

bool Admission::authenticate(quint64 ticket)
{
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [&](const Waiting &w) { return w.ticket == ticket; });
    if (it == m_pending.end() || m_sessions >= m_maxSessions)
        return false;
    m_pending.erase(it);
    ++m_sessions;
    return true;
}

void Admission::leave(quint64 ticket, bool authenticated)
{
    std::lock_guard lock(m_mutex);
    if (authenticated) {
        --m_sessions;
        return;
    }
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [&](const Waiting &w) { return w.ticket == ticket; });
    if (it != m_pending.end())
        m_pending.erase(it);
}

int Admission::sessions() const
{
    std::lock_guard lock(m_mutex);
    return m_sessions;
}

int Admission::pending() const
{
    std::lock_guard lock(m_mutex);
    return int(m_pending.size());
}

} // namespace tavo::server
