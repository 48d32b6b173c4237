#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <mutex>

namespace tavo::server {

// Lets one log line per key (a peer's address) through per interval and counts the ones
// held back meanwhile, so that a peer repeating a fault cannot fill the log.
class LogThrottle
{
public:
    explicit LogThrottle(qint64 intervalMs);

    // Whether a line for `key` may be written now; when it may, `heldBack` is the number of
    // lines held back for that key since the last one written.
    bool admit(const QString &key, int *heldBack);

private:
    struct Entry
    {
        qint64 lastMs = 0;
        int heldBack = 0;
    };
    static constexpr qsizetype kMaxEntries = 4096;

    std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
    QElapsedTimer m_clock;
    qint64 m_intervalMs;
};

} // namespace tavo::server
