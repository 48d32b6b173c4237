#pragma once

namespace tavo::server {

// tavo-server's entry: options, the store, the listener, the event loop.
int runServer(int argc, char **argv);

} // namespace tavo::server
