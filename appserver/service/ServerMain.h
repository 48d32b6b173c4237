#pragma once

#include <QString>
#include <optional>

namespace tavo::server {

// tavo-server's entry: options, the store, the listener, the event loop.
int runServer(int argc, char **argv);

// The access code in the first line of `file`, blanks trimmed; none when the file cannot be
// read or that line is empty.
std::optional<QString> readAccessCode(const QString &file);

} // namespace tavo::server
