// The page program: one web view's page engine in a process of its own. A
// reading thread takes the app's frames from descriptor kPageSocket as
// they come: it notes a Cancel at once (the engine then stops the page's
// work between its steps and in its scripts) and ends the process as soon
// as the app closes the socket; the engine handles the requests one at a
// time, in order, and writes the replies back. A page script's call of an
// app object writes the call and waits for its answer, the requests that
// come meanwhile staying queued. Before the first request it closes every
// other descriptor it inherited but the standard ones, ends with the app,
// opens what it needs ahead, checks its leaks so far (in the sanitized
// build), leaves the file system where it can and confines itself
// (WebPageSandbox); it then starts its reading thread and seals its threads,
// so a page can make none. It ends with status 2 at a frame it cannot read.

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "platform/services/webview/engine/WebPageEngine.h"
#include "platform/services/webview/engine/WebPageProcessProgram.h"
#include "platform/services/webview/engine/WebPageSandbox.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TL_PAGE_PROGRAM_SANITIZED 1
#include <sanitizer/lsan_interface.h>
#endif
#endif

#ifdef TL_PAGE_PROGRAM_SANITIZED
// AddressSanitizer's quarantine keeps freed memory from reuse for a while:
// counted in the page process's resident memory, it would make the memory
// ceiling measure the sanitizer rather than the page. A small one still
// catches a use soon after a free.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=16:thread_local_quarantine_size_kb=256";
}
#endif

namespace {

using services::WebPageFrame;
using services::WebPageKind;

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

constexpr int kUnreadableRequest = 2;
constexpr int kNotConfined = 3;
constexpr std::size_t kReadChunkBytes = 64 * 1024;
// The pages the app abandoned that are remembered (it abandons each load
// at most once, and asks nothing more of such a page for long).
constexpr std::size_t kMostAbandonedPages = 1024;

// The frames the app sent, read by a thread of their own.
class Inbox {
 public:
  explicit Inbox(int socket) : socket_(socket), thread_([this] { run(); }) { thread_.detach(); }

  // The next request or cancel to handle, in order (answers the engine has
  // not waited for are dropped).
  WebPageFrame next() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      changed_.wait(lock, [&] { return !frames_.empty(); });
      WebPageFrame frame = std::move(frames_.front());
      frames_.pop_front();
      if (frame.kind != WebPageKind::BridgeAnswer) return frame;
    }
  }

  // The answer to bridge call `call`; nullopt once `page` is abandoned.
  std::optional<std::string> answer(std::uint32_t call, std::uint32_t page) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      for (auto at = frames_.begin(); at != frames_.end(); ++at) {
        std::uint32_t answered = 0;
        if (at->kind != WebPageKind::BridgeAnswer) continue;
        const std::optional<std::string> json = services::decodeBridgeAnswer(*at, answered);
        if (!json) std::_Exit(kUnreadableRequest);
        frames_.erase(at);
        if (answered == call) return json;
        break;  // an answer to an earlier call, too late: look again
      }
      if (abandoned_.count(page) > 0) return std::nullopt;
      changed_.wait(lock);
    }
  }

  bool abandoned(std::uint32_t page) {
    std::lock_guard<std::mutex> lock(mutex_);
    return abandoned_.count(page) > 0;
  }

 private:
  void run() {
    services::WebPageFrameReader reader(services::WebPageWireLimits::kMostFrameToPageBytes);
    char buffer[kReadChunkBytes];
    while (true) {
      const ssize_t got = recv(socket_, buffer, sizeof buffer, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) std::_Exit(0);  // the app has gone: nothing is left to do
      reader.add(buffer, static_cast<std::size_t>(got));
      while (std::optional<WebPageFrame> frame = reader.next()) add(std::move(*frame));
      if (reader.broken()) std::_Exit(kUnreadableRequest);
    }
  }

  void add(WebPageFrame frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (frame.kind == WebPageKind::Cancel) {
      const std::optional<std::uint32_t> page = services::decodeCancel(frame);
      if (!page) std::_Exit(kUnreadableRequest);
      if (abandoned_.size() >= kMostAbandonedPages) abandoned_.erase(abandoned_.begin());
      abandoned_.insert(*page);
    }
    frames_.push_back(std::move(frame));
    changed_.notify_all();
  }

  const int socket_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<WebPageFrame> frames_;
  std::set<std::uint32_t> abandoned_;
  std::thread thread_;
};

class SocketLink final : public services::WebPageEngine::Link {
 public:
  explicit SocketLink(int socket) : socket_(socket), inbox_(socket) {}

  void send(WebPageFrame frame) override {
    const std::string bytes = services::frameBytes(frame);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) std::_Exit(0);  // the app has gone
      sent += static_cast<std::size_t>(n);
    }
  }

  std::string ask(const services::WebPageBridgeCall& call) override {
    send(services::encodeBridgeCall(call));
    return inbox_.answer(call.call, call.page).value_or(std::string());
  }

  bool abandoned(std::uint32_t page) override { return inbox_.abandoned(page); }

  WebPageFrame next() { return inbox_.next(); }

 private:
  const int socket_;
  Inbox inbox_;
};

}  // namespace

int main(int argc, char** argv) {
  close_range(services::kPageSocket + 1, UINT_MAX, 0);
  const pid_t app = appOf(argc, argv);
  if (app == 0 || !services::WebPageSandbox::endWithApp(app)) return kNoApp;
  services::WebPageSandbox::prepare();
  checkLeaksSoFar();
  services::WebPageSandbox::isolate();
  if (!services::WebPageSandbox::confine()) return kNotConfined;
  // The link's reading thread is the last the process makes.
  SocketLink link(services::kPageSocket);
  if (!services::WebPageSandbox::sealThreads()) std::_Exit(kNotConfined);
  services::WebPageEngine engine(link);
  while (engine.handle(link.next())) {
  }
  std::_Exit(kUnreadableRequest);  // the reading thread still uses the link
}
