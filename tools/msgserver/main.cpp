// Runs the local messaging server until SIGINT or SIGTERM.
//
//   msgserver [--address A] [--port N] [--data FOLDER] [--user NAME:TOKEN]...
//             [--chatroom ID:OWNER]...
//
// Prints "msgserver listening on PORT" once it accepts connections. Only the
// given user and token pairs may log in. With --data the queues, accepted
// uploads and ids live in a SQLite file in FOLDER, so a server killed and
// started again on it keeps what it acknowledged.

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "tests/peers/common/PeerProgram.h"
#include "tests/peers/msgserver/MsgServer.h"

namespace {

constexpr const char* kSynopsis =
    "msgserver [--address A] [--port N] [--data FOLDER] [--user NAME:TOKEN]... "
    "[--chatroom ID:OWNER]...";

}  // namespace

int main(int argc, char** argv) {
  std::string address = "127.0.0.1";
  int port = 0;
  std::string dataFolder;
  std::map<std::string, std::string> tokens;
  std::map<std::string, std::string> chatrooms;
  const bool understood = peers::readOptions(argc, argv, [&](const std::string& option, const char* value) {
    std::pair<std::string, std::string> pair;
    if (option == "--address") {
      address = value;
    } else if (option == "--port") {
      port = std::atoi(value);
    } else if (option == "--data") {
      dataFolder = value;
    } else if (option == "--user" && peers::splitPair(value, pair)) {
      tokens[pair.first] = pair.second;
    } else if (option == "--chatroom" && peers::splitPair(value, pair)) {
      chatrooms[pair.first] = pair.second;
    } else {
      return false;
    }
    return true;
  });
  if (!understood) return peers::usage(kSynopsis);

  peers::StopSignals stopSignals;
  msgserver::MsgServer server;
  server.setTokenCheck([tokens](const std::string& user, const std::string& token) {
    const auto it = tokens.find(user);
    return it != tokens.end() && it->second == token;
  });
  if (!dataFolder.empty() && !server.openDataFolder(dataFolder)) {
    std::fprintf(stderr, "msgserver: cannot use data folder %s\n", dataFolder.c_str());
    return 1;
  }
  for (const auto& [id, owner] : chatrooms) server.createChatroom(id, owner);
  if (!server.start(address, port)) {
    std::fprintf(stderr, "msgserver: cannot listen on %s:%d\n", address.c_str(), port);
    return 1;
  }
  peers::announceListening("msgserver", server.port());
  stopSignals.wait();
  server.stop();
  return 0;
}
