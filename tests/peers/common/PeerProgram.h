#pragma once
// What the peer programs share: "--option value" command lines, the line that
// tells a starter the port, and running until SIGINT or SIGTERM.
//
// Thread safety: for a program's main thread.

#include <signal.h>

#include <functional>
#include <string>
#include <utility>

namespace peers {

// "a:b" split at the first colon; false without one.
bool splitPair(const char* text, std::pair<std::string, std::string>& out);

// Hands each "--option value" pair of the command line to `take`, in order;
// false when an option lacks its value or `take` refuses it.
bool readOptions(int argc, char** argv,
                 const std::function<bool(const std::string& option, const char* value)>& take);

// Prints "usage: <synopsis>" to stderr; returns the exit status for a
// command line the program does not understand.
int usage(const char* synopsis);

// Prints "<program> listening on <port>" and flushes, for whoever waits on
// the program's output.
void announceListening(const char* program, int port);

// Blocks SIGINT and SIGTERM from construction on, in this thread and in
// every thread it starts afterwards, so a stop signal neither ends the
// process mid-work nor slips by before wait() takes it. Construct it before
// starting any server thread.
class StopSignals {
 public:
  StopSignals();
  // Returns once SIGINT or SIGTERM arrived.
  void wait();

 private:
  sigset_t signals_;
};

}  // namespace peers
