// Runs the local application server until SIGINT or SIGTERM.
//
//   appserver [--port N]
//
// Signs with the phrases the app reads (ServerAPISettings: the defaults, or
// the same environment variables). Prints "appserver listening on PORT" and
// then "appserver base URL <url>" once it accepts requests; the app reaches it
// with that URL in TL_API_BASE_URL. Without --port it takes a free port.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Src/core/ServerAPISettings.h"
#include "tests/peers/appserver/AppServer.h"
#include "tests/peers/common/PeerProgram.h"

namespace {

constexpr const char* kSynopsis = "appserver [--port N]";

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  const bool understood = peers::readOptions(argc, argv, [&](const std::string& option, const char* value) {
    if (option != "--port") return false;
    char* end = nullptr;
    const long number = std::strtol(value, &end, 10);
    if (*end != '\0' || number < 0 || number > 65535) return false;
    port = static_cast<int>(number);
    return true;
  });
  if (!understood) return peers::usage(kSynopsis);

  peers::StopSignals stopSignals;
  const ServerAPISettings settings = ServerAPISettings::fromEnvironment();
  peers::AppServer server({settings.requestSignPhrase, settings.replySignPhrase});
  if (!server.start(port)) {
    std::fprintf(stderr, "appserver: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  peers::announceListening("appserver", server.port());
  std::printf("appserver base URL %s\n", server.baseURL().c_str());
  std::fflush(stdout);
  stopSignals.wait();
  server.stop();
  return 0;
}
