// Runs the local messaging server until SIGINT or SIGTERM.
//
//   msgserver [--address A] [--port N] [--user NAME:TOKEN]... [--chatroom ID:OWNER]...
//
// Prints "msgserver listening on PORT" once it accepts connections. Only the
// given user and token pairs may log in.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "tests/peers/msgserver/MsgServer.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

// "a:b" split at the first colon; false without one.
bool splitPair(const char* text, std::pair<std::string, std::string>& out) {
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr) return false;
  out = {std::string(text, colon), std::string(colon + 1)};
  return true;
}

int usage() {
  std::fprintf(stderr,
               "usage: msgserver [--address A] [--port N] [--user NAME:TOKEN]... "
               "[--chatroom ID:OWNER]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string address = "127.0.0.1";
  int port = 0;
  std::map<std::string, std::string> tokens;
  std::map<std::string, std::string> chatrooms;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    std::pair<std::string, std::string> pair;
    if (option == "--address") {
      address = value;
    } else if (option == "--port") {
      port = std::atoi(value);
    } else if (option == "--user" && splitPair(value, pair)) {
      tokens[pair.first] = pair.second;
    } else if (option == "--chatroom" && splitPair(value, pair)) {
      chatrooms[pair.first] = pair.second;
    } else {
      return usage();
    }
  }

  // The stop signals stay blocked (also in the server's threads, which
  // inherit the mask) except inside sigsuspend, so none is lost between the
  // check and the wait.
  sigset_t stopSignals;
  sigset_t waitMask;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
  sigdelset(&waitMask, SIGINT);
  sigdelset(&waitMask, SIGTERM);

  msgserver::MsgServer server;
  server.setTokenCheck([tokens](const std::string& user, const std::string& token) {
    const auto it = tokens.find(user);
    return it != tokens.end() && it->second == token;
  });
  for (const auto& [id, owner] : chatrooms) server.createChatroom(id, owner);
  if (!server.start(address, port)) {
    std::fprintf(stderr, "msgserver: cannot listen on %s:%d\n", address.c_str(), port);
    return 1;
  }
  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
  std::printf("msgserver listening on %d\n", server.port());
  std::fflush(stdout);
  while (stopRequested == 0) sigsuspend(&waitMask);
  server.stop();
  return 0;
}
