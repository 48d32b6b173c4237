#pragma once

#include <QString>

namespace tavo {

// The desktop's "open" of a document or folder. The default hands the path to xdg-open
// (found on PATH); tests install a recorder.
class ShellOpener
{
public:
    virtual ~ShellOpener() = default;
    // True when the desktop accepted the request.
    virtual bool open(const QString &path) = 0;

    static ShellOpener &current();
    // Installs `opener` (not owned; nullptr restores the default); returns the one it replaces.
    static ShellOpener *install(ShellOpener *opener);
};

bool shellOpen(const QString &path);

} // namespace tavo
