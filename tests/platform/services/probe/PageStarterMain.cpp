// A stand-in for the app that starts the page program as the web view does
// (the one beside it, or the one kPageProgramVariable names), in the app's
// display, its log the stand-in's own standard error, writes the page
// process's id on its standard output and waits, as an app with a page open
// does, until it is killed (WebPageProcessLogTest).
//
// Arguments: none, or the descriptor of a socket it was handed, which it
// gives the page program as its socket to the app; whoever holds the other
// end keeps the page process's socket open after this program ends.

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/services/webview/WebPageDisplay.h"
#include "platform/services/webview/WebPageProcessSpawn.h"

int main(int argc, char** argv) {
  int pair[2];
  if (argc == 2) {
    pair[1] = std::atoi(argv[1]);
  } else if (argc != 1 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    return 1;
  }
  services::WebPageDisplay display;
  if (!display.start()) {
    std::fprintf(stderr, "%s\n", display.error().c_str());
    return 1;
  }
  const pid_t page = services::spawnPageProgram(services::pageProgramPath(), {}, pair[1], STDERR_FILENO,
                                                display.environment());
  if (page < 0) return 1;
  std::printf("%d\n", static_cast<int>(page));
  std::fflush(stdout);
  while (true) pause();
}
