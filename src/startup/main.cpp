#include "Startup.h"

#include "platform/vcl/Application.h"

int main(int argc, char **argv)
{
    tavo::TavoApplication app(argc, argv);
    tavo::Application::loadWindowFonts();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return tavo::runStartup(arguments);
}
