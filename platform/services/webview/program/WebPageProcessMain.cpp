// The page program: one web view's page engine in a process of its own,
// behind its link to the app (WebPageSocketLink). A reading thread takes
// the app's frames from descriptor kPageSocket as they come and ends the
// process as soon as the app closes the socket; the engine handles the requests one at a time, in order, and
// writes the replies back. A page script's call of an app object writes
// the call and waits for its answer, the requests that come meanwhile
// staying queued. Before the first request it closes every other
// descriptor it inherited but the standard ones, ends with the app, opens
// what it needs ahead, checks its leaks so far (in the sanitized build),
// leaves the file system (for namespaces of its own, or else an emptied
// folder) and confines itself (WebPageSandbox); it then starts its reading
// thread and seals its threads, so a page can make none. It ends with
// status 2 at a frame it cannot read, 3 when it could not be isolated or
// confined, 4 without its app; each end before the first page says why in
// one line of its log (WebPageSandbox::sayWhyItEnds).

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/services/webview/engine/WebPageProcessProgram.h"
#include "platform/services/webview/engine/WebPageSandbox.h"
#include "platform/services/webview/engine/WebPageSocketLink.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TL_PAGE_PROGRAM_SANITIZED 1
#include <sanitizer/lsan_interface.h>
#endif
#endif

#ifdef TL_PAGE_PROGRAM_SANITIZED
extern "C" const char* __asan_default_options() { return services::kPageSanitizerOptions; }
#endif

namespace {

constexpr int kNoApp = 4;
constexpr int kDecimal = 10;

// LeakSanitizer's check stops the process's threads from a helper process
// that reads /proc: the filter allows neither, so its check at exit could
// only fail. The page program checks once, before it confines itself, and
// the check at exit is then off; the engine's own leaks are checked where
// the tests run it in their own process (WebPageInProcess).
void checkLeaksSoFar() {
#ifdef TL_PAGE_PROGRAM_SANITIZED
  __lsan_do_leak_check();
#endif
}

// The app's process id, the program's one argument; 0 when missing.
pid_t appOf(int argc, char** argv) {
  if (argc != 2) return 0;
  char* end = nullptr;
  const long app = std::strtol(argv[1], &end, kDecimal);
  return *end == '\0' && app > 0 ? static_cast<pid_t>(app) : 0;
}

constexpr int kUnreadableRequest = services::WebPageSocketLink::kUnreadableStatus;
constexpr int kNotConfined = 3;

}  // namespace

int main(int argc, char** argv) {
  close_range(services::kPageSocket + 1, UINT_MAX, 0);
  const pid_t app = appOf(argc, argv);
  if (app == 0 || !services::WebPageSandbox::endWithApp(app)) {
    services::WebPageSandbox::sayWhyItEnds("its app is gone or not named");
    return kNoApp;
  }
  services::WebPageSandbox::prepare();
  checkLeaksSoFar();
  if (services::WebPageSandbox::isolate() == services::WebPageSandbox::Isolation::None ||
      !services::WebPageSandbox::confine()) {
    return kNotConfined;
  }
  // The link's reading thread is the last the process makes.
  services::WebPageSocketLink link(services::kPageSocket);
  if (!services::WebPageSandbox::sealThreads()) std::_Exit(kNotConfined);
  while (link.handleNext()) {
  }
  std::_Exit(kUnreadableRequest);  // the reading thread still uses the link
}
