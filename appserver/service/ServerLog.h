#pragma once

#include <QLoggingCategory>
#include <QString>
#include <optional>

namespace tavo::server {

// How much the server tells its operator, from --log-level; each level includes the ones
// before it.
enum class LogLevel { Error, Warning, Info, Debug };

// "error", "warning", "info" or "debug"; none for anything else.
std::optional<LogLevel> parseLogLevel(const QString &name);

// Sends every message of the process (the server's and Qt's) to standard error as one line
// "tavo-server: <level>: <text>", dropping those below `level`. When standard error is the
// journal, each line also carries its syslog priority, so `journalctl -p` can filter.
void installServerLog(LogLevel level);

// Sessions, calls and connections.
Q_DECLARE_LOGGING_CATEGORY(lcSession)

} // namespace tavo::server
