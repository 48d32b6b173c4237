#include "Startup.h"

#include "platform/vcl/Application.h"

int main(int argc, char **argv)
{
    // The program's own arguments are read before Qt sees them, and Qt is given none of
    // them: it would take out of them what looks like its own options (-reverse, -style,
    // -platform, -display...) and act on it.
    const QStringList arguments = tavo::programArguments(argc, argv);
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    tavo::TavoApplication app(qtArgc, qtArgv);
    tavo::Application::loadWindowFonts();
    return tavo::runStartup(arguments);
}
