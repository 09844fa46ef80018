// The WebKit page host: one web view's page in a process of its own, shown
// by WebKitGTK in an offscreen window on the app's virtual display, behind
// its socket to the app (descriptor kPageSocket, WebPageHost). WebKit's own
// web processes, in its bubblewrap sandbox, run the page's content. Before
// anything else it closes every descriptor it inherited but the standard
// ones and its socket, and ends with the app (whose process id is its one
// argument). It ends with status 0 when the app closes the socket, 2 at a
// frame it cannot read, 4 without its app or its display; each end before
// the first page says why in one line of its log.

#include <gtk/gtk.h>
#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/services/webview/wire/WebPageProcessProgram.h"
#include "platform/services/webview/host/WebPageHost.h"
#include "platform/services/webview/host/WebPageHostLimits.h"

namespace {

constexpr int kCannotStart = 4;
constexpr int kDecimal = 10;

// The app's process id, the program's one argument; 0 when missing.
pid_t appOf(int argc, char** argv) {
  if (argc != 2) return 0;
  char* end = nullptr;
  const long app = std::strtol(argv[1], &end, kDecimal);
  return *end == '\0' && app > 0 ? static_cast<pid_t>(app) : 0;
}

// Ends the process with the app; false when the app has gone already (the
// process has another parent then).
bool endWithApp(pid_t app) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  return getppid() == app;
}

int endBeforeFirstPage(const char* why) {
  std::fprintf(stderr, "%s%s\n", services::kEndsBeforeFirstPage, why);
  return kCannotStart;
}

}  // namespace

int main(int argc, char** argv) {
  close_range(services::kPageSocket + 1, UINT_MAX, 0);
  const pid_t app = appOf(argc, argv);
  if (app == 0 || !endWithApp(app)) return endBeforeFirstPage("its app is gone or not named");
  // Drawn cells' pixels reuse heap pages already faulted in
  // (WebPageHostLimits::kHeapBlockBytes).
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(services::WebPageHostLimits::kHeapBlockBytes));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(services::WebPageHostLimits::kKeptFreeBytes));
  // No accessibility bus: the page is read through the wire, not by a
  // screen reader. GTK's bridge reads the first; WebKit hands the second,
  // empty, to its web processes, which then try no bus (with none named,
  // each would try the sandbox's own socket, which nothing serves, and
  // write a warning to the app's log).
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("WEBKIT_A11Y_BUS_ADDRESS", "", 1);
  if (!gtk_init_check(nullptr, nullptr)) return endBeforeFirstPage("it cannot open its display");
  services::WebPageHost host(services::kPageSocket);
  gtk_main();
  return 0;
}
