// Runs the local application server until SIGINT or SIGTERM.
//
//   appserver [--port N]
//
// Signs with the phrases the app reads (ServerAPISettings: the defaults, or
// the same environment variables). Prints "appserver listening on PORT" and
// then "appserver base URL <url>" once it accepts requests; the app reaches it
// with that URL in TL_API_BASE_URL. Without --port it takes a free port.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Src/core/ServerAPISettings.h"
#include "tests/peers/appserver/AppServer.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

int usage() {
  std::fprintf(stderr, "usage: appserver [--port N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option != "--port" || i + 1 >= argc) return usage();
    char* end = nullptr;
    const long value = std::strtol(argv[++i], &end, 10);
    if (*end != '\0' || value < 0 || value > 65535) return usage();
    port = static_cast<int>(value);
  }

  const ServerAPISettings settings = ServerAPISettings::fromEnvironment();
  peers::AppServer server({settings.requestSignPhrase, settings.replySignPhrase});
  if (!server.start(port)) {
    std::fprintf(stderr, "appserver: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
  std::printf("appserver listening on %d\n", server.port());
  std::printf("appserver base URL %s\n", server.baseURL().c_str());
  std::fflush(stdout);
  while (stopRequested == 0) pause();
  server.stop();
  return 0;
}
