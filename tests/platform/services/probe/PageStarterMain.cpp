// A stand-in for the app that starts a page program as the web view does
// (the one beside it, or the one kPageProgramVariable names), writes the
// page process's id on its standard output and waits, as an app with a page
// open does, until it is killed (WebPageSandboxTest).

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "platform/services/webview/engine/WebPageProcessProgram.h"

int main() {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 1;
  const pid_t page = services::spawnPageProgram(services::pageProgramPath(), {}, pair[1]);
  if (page < 0) return 1;
  std::printf("%d\n", static_cast<int>(page));
  std::fflush(stdout);
  while (true) pause();
}
