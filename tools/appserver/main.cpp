// Runs the local application server until SIGINT or SIGTERM, answering
// from the local world, with a picture server for the world's pictures.
//
//   appserver [--port N] [--world FOLDER]
//
// Signs with the phrases the app reads (ServerAPISettings: the defaults, or
// the same environment variables). Reads the world from FOLDER (default:
// the seeded world in the source tree). Prints "appserver listening on PORT",
// then "appserver base URL <url>" and "appserver pictures <origin>" once it
// accepts requests; the app reaches it with that URL in TL_API_BASE_URL.
// Without --port it takes a free port.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Src/core/ServerAPISettings.h"
#include "platform/services/store/StoreKit.h"
#include "tests/peers/appserver/AppServer.h"
#include "tests/peers/common/PeerProgram.h"
#include "tests/peers/pictures/PictureServer.h"
#include "tests/peers/world/LocalWorld.h"

namespace {

constexpr const char* kSynopsis = "appserver [--port N] [--world FOLDER]";

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  std::string worldFolder = peers::LocalWorld::defaultFolder();
  const bool understood = peers::readOptions(argc, argv, [&](const std::string& option, const char* value) {
    if (option == "--world") {
      worldFolder = value;
      return true;
    }
    if (option != "--port") return false;
    char* end = nullptr;
    const long number = std::strtol(value, &end, 10);
    if (*end != '\0' || number < 0 || number > 65535) return false;
    port = static_cast<int>(number);
    return true;
  });
  if (!understood) return peers::usage(kSynopsis);

  peers::StopSignals stopSignals;
  peers::PictureServer pictures;
  if (!pictures.start()) {
    std::fprintf(stderr, "appserver: the picture server cannot listen\n");
    return 1;
  }
  std::string error;
  const auto world = peers::LocalWorld::load(worldFolder, pictures.origin(),
                                             services::StoreSimulation::kDefaultReceiptKey, error);
  if (!world || !world->addPicturesTo(pictures, peers::LocalWorld::defaultPictureFolder(), error)) {
    std::fprintf(stderr, "appserver: the world in %s: %s\n", worldFolder.c_str(), error.c_str());
    return 1;
  }
  const ServerAPISettings settings = ServerAPISettings::fromEnvironment();
  peers::AppServer server({settings.requestSignPhrase, settings.replySignPhrase});
  world->install(server);
  if (!server.start(port)) {
    std::fprintf(stderr, "appserver: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  peers::announceListening("appserver", server.port());
  std::printf("appserver base URL %s\n", server.baseURL().c_str());
  std::printf("appserver pictures %s\n", pictures.origin().c_str());
  std::fflush(stdout);
  stopSignals.wait();
  server.stop();
  pictures.stop();
  return 0;
}
