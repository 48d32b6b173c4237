#pragma once

#include <QStringList>

namespace tavo {

// The program's start-up, on an application object that already exists: date format,
// the diagnostic window on request, title, data module, then the debt window and its event
// loop, or the offline messages. `arguments` are the command-line arguments after the
// program's name. Returns the exit status.
int runStartup(const QStringList &arguments);

// The command-line arguments after the program's name, exactly as given, whatever they look
// like (Qt's own options included).
QStringList programArguments(int argc, const char *const *argv);

// The offline message, four lines separated by carriage returns.
QString offlineMessage();

} // namespace tavo
