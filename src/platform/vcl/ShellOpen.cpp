#include "platform/vcl/ShellOpen.h"

#include <QProcess>

namespace tavo {

namespace {

class XdgOpener final : public ShellOpener
{
public:
    bool open(const QString &path) override
    {
        // Detached: the viewer outlives the request and never blocks the window.
        return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
    }
};

ShellOpener *installedOpener = nullptr;

} // namespace

ShellOpener &ShellOpener::current()
{
    static XdgOpener xdgOpener;
    return installedOpener ? *installedOpener : xdgOpener;
}

ShellOpener *ShellOpener::install(ShellOpener *opener)
{
    ShellOpener *previous = installedOpener;
    installedOpener = opener;
    return previous;
}

bool shellOpen(const QString &path)
{
    return ShellOpener::current().open(path);
}

} // namespace tavo
