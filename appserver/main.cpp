/*
 * Entry point: passes the command line to runServer and returns its exit status.
 */
#include "service/ServerMain.h"

int main(int argc, char **argv)
{
    return tavo::server::runServer(argc, argv);
}
