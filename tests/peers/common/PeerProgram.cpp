/*
 * Walks argv in steps of two, prints one flushed line for the starter, and ends a run through
 * sigwait, which takes a stop signal left pending by the blocked mask, so no handler has to run.
 */
#include "tests/peers/common/PeerProgram.h"

#include <csignal>
#include <cstdio>
#include <cstring>

namespace peers {

namespace {

constexpr int kUsageExitStatus = 2;

}  // namespace

bool splitPair(const char* text, std::pair<std::string, std::string>& out) {
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr) return false;
  // The rest may hold further colons: "a:b:c" gives "a" and "b:c".
  out = {std::string(text, colon), std::string(colon + 1)};
  return true;
}

bool readOptions(int argc, char** argv,
                 const std::function<bool(const std::string& option, const char* value)>& take) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Pairs before the lone last option have already been handed to `take`.
    if (i + 1 >= argc) return false;
    if (!take(option, argv[++i])) return false;
  }
  return true;
}

int usage(const char* synopsis) {
  std::fprintf(stderr, "usage: %s\n", synopsis);
  return kUsageExitStatus;
}

void announceListening(const char* program, int port) {
  std::printf("%s listening on %d\n", program, port);
  // Into a pipe stdout is block buffered; unflushed, the line would stay here while the starter
  // waits.
  std::fflush(stdout);
}

StopSignals::StopSignals() {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGINT);
  sigaddset(&signals_, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
  // A starter may have left them ignored (a background job's SIGINT), and an
  // ignored signal is dropped before wait() could take it.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

void StopSignals::wait() {
  int received = 0;
  sigwait(&signals_, &received);
}

}  // namespace peers
