// Runs the local REST server until SIGINT or SIGTERM.
//
//   restpeer [--port N] [--im HOST:PORT] [--user NAME:PASSWORD]... [--token NAME:TOKEN]...
//
// Serves a server-list document that names this server as resolver and REST
// host and HOST:PORT as the messaging server, answers the token route for the
// given accounts (with the given fixed tokens, so the messaging server can be
// told which ones to accept) and prints "restpeer listening on PORT".

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "tests/peers/common/PeerProgram.h"
#include "tests/peers/rest/RestPeer.h"

namespace {

// How long the served document stays valid, in seconds.
constexpr long long kDocumentValiditySeconds = 24LL * 3600LL;

std::string host(const std::string& domain, const std::string& ip, const std::string& port) {
  return "{\"hosts\":[{\"domain\":\"" + domain + "\",\"ip\":\"" + ip + "\",\"port\":\"" + port +
         "\",\"protocol\":\"http\"}]}";
}

std::string serverList(int restPort, const std::pair<std::string, std::string>& im) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string self = "127.0.0.1:" + std::to_string(restPort);
  return "{\"file_version\":\"1\",\"valid_before\":\"" + std::to_string(now + kDocumentValiditySeconds) +
         "\",\"resolver\":" + host(self, "", "") + ",\"rest\":" + host(self, "", "") +
         ",\"msync-im\":" + host("", im.first, im.second) + "}";
}

constexpr const char* kSynopsis =
    "restpeer [--port N] [--im HOST:PORT] [--user NAME:PASSWORD]... "
    "[--token NAME:TOKEN]...";

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  std::pair<std::string, std::string> im{"127.0.0.1", "6717"};
  peers::RestPeer peer;
  const bool understood = peers::readOptions(argc, argv, [&](const std::string& option, const char* value) {
    std::pair<std::string, std::string> pair;
    if (option == "--port") {
      port = std::atoi(value);
    } else if (option == "--im" && peers::splitPair(value, pair)) {
      im = pair;
    } else if (option == "--user" && peers::splitPair(value, pair)) {
      peer.addUser(pair.first, pair.second);
    } else if (option == "--token" && peers::splitPair(value, pair)) {
      peer.setFixedToken(pair.first, pair.second);
    } else {
      return false;
    }
    return true;
  });
  if (!understood) return peers::usage(kSynopsis);

  peers::StopSignals stopSignals;
  if (!peer.start(port)) {
    std::fprintf(stderr, "restpeer: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  peer.setServerList(serverList(peer.port(), im));
  peers::announceListening("restpeer", peer.port());
  stopSignals.wait();
  peer.stop();
  return 0;
}
