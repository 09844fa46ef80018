// A page program gone bad, for the web view's tests: it speaks the wire on
// descriptor kPageSocket as the real one does, and misbehaves as its first
// argument names (HostilePageProgram.h lists the ways), holding what it
// holds for its second argument's seconds. What it does not
// misbehave on it answers as a page engine with an empty page would.

#include "tests/peers/webpages/HostilePageProgram.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/services/webview/wire/WebPageProcessProgram.h"
#include "platform/services/webview/wire/WebPageWire.h"

namespace {

using namespace services;
using peers::HostilePageBehaviour;

constexpr std::size_t kReadChunkBytes = 64 * 1024;
// A bridge call's arguments when flooding: large, within the wire's limit.
constexpr std::size_t kFloodCallBytes = 600 * 1024;
// A trickled reply's pace: an empty page's reply takes seconds.
constexpr long kTrickleIntervalMs = 100;
// A frame's length field announcing no bytes, not even the kind.
constexpr char kEmptyHead[4] = {};

void sendFrame(const WebPageFrame& frame) {
  const std::string bytes = frameBytes(frame);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(kPageSocket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::_Exit(0);
    sent += static_cast<std::size_t>(n);
  }
}

// Sends the frame a byte at a time, kTrickleIntervalMs apart.
void trickleFrame(const WebPageFrame& frame) {
  const std::string bytes = frameBytes(frame);
  const timespec interval{0, kTrickleIntervalMs * 1000000L};
  for (const char byte : bytes) {
    if (::send(kPageSocket, &byte, 1, MSG_NOSIGNAL) != 1) std::_Exit(0);
    nanosleep(&interval, nullptr);
  }
}

WebPageFrameReader reader(WebPageWireLimits::kMostFrameToPageBytes);

// The app's next frame; ends the program once the app has gone.
WebPageFrame nextFrame() {
  while (true) {
    if (std::optional<WebPageFrame> frame = reader.next()) return std::move(*frame);
    char buffer[kReadChunkBytes];
    const ssize_t got = recv(kPageSocket, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || !reader.add(buffer, static_cast<std::size_t>(got))) std::_Exit(0);
  }
}

// An empty page laid out, as the answer to `header`.
WebPageFrame laidOut(const WebPageHeader& header) {
  WebPageLaidOut page;
  page.title = "hostile";
  page.contentSize = {1, 1};
  page.tile = {{{0, 0}, {1, 1}}, 1, 1, 1, std::vector<std::uint8_t>(4, 0xff)};
  return encodeLaidOut(header, page);
}

int drawsAsked = 0;

// The reply an honest engine with an empty page gives; it draws nothing.
// Whether the server of `url` cannot be reached: its host does not
// resolve, or its port refuses a connection, as a browser finds before it
// loads anything.
bool unreachable(const std::string& url) {
  const std::size_t start = url.find("://");
  if (start == std::string::npos) return false;
  const std::size_t hostAt = start + 3;
  const std::size_t end = std::min(url.find('/', hostAt), url.size());
  const std::size_t colon = url.find(':', hostAt);
  const bool hasPort = colon != std::string::npos && colon < end;
  const std::string host = url.substr(hostAt, (hasPort ? colon : end) - hostAt);
  const std::string port = hasPort                          ? url.substr(colon + 1, end - colon - 1)
                           : url.substr(0, start) == "http" ? "80"
                                                            : "443";
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) return true;
  const int probe = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool refusedHere =
      probe >= 0 && connect(probe, found->ai_addr, found->ai_addrlen) != 0 && errno == ECONNREFUSED;
  if (probe >= 0) close(probe);
  freeaddrinfo(found);
  return refusedHere;
}

WebPageFrame honestReply(const WebPageFrame& request, const WebPageHeader& header) {
  switch (request.kind) {
    case WebPageKind::Load: {
      WebPageHeader loaded;
      const std::optional<WebPageLoad> load = decodeLoad(request, loaded);
      if (load && unreachable(load->url)) {
        return encodeTextMessage(WebPageKind::LoadFailed, header, "the server cannot be reached");
      }
      return laidOut(header);
    }
    case WebPageKind::Resize:
      return laidOut(header);
    case WebPageKind::Evaluate:
      return encodeTextMessage(WebPageKind::Evaluated, header, std::to_string(drawsAsked));
    case WebPageKind::Draw:
      ++drawsAsked;
      return WebPageWriter(WebPageKind::Done).header(header).take();
    case WebPageKind::Tap:
      return encodeTapDone(header, false);
    default:
      return WebPageWriter(WebPageKind::Done).header(header).take();
  }
}

double holdSeconds = 0;

// Calls the app's objects without end while the app takes the calls.
[[noreturn]] void floodBridgeCalls(std::uint32_t page) {
  const std::string arguments = "[\"" + std::string(kFloodCallBytes, 'x') + "\"]";
  for (std::uint32_t n = 1;; ++n) sendFrame(encodeBridgeCall({page, n, "api", "echo", arguments}));
}

// Spends `seconds` of this thread's processor time.
void spendProcessorTime(double seconds) {
  timespec start{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
  for (timespec now = start;; clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now)) {
    if (static_cast<double>(now.tv_sec - start.tv_sec) + static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9 >=
        seconds) {
      return;
    }
  }
}

// Waits `seconds` of real time, working on nothing.
void holdFor(double seconds) {
  const auto whole = static_cast<time_t>(seconds);
  timespec left{whole, static_cast<long>((seconds - static_cast<double>(whole)) * 1e9)};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// A thread that spins without end, as a page's runaway worker would.
void spinForever() {
  std::thread([] {
    std::atomic<unsigned long> turns{0};
    while (true) turns.fetch_add(1, std::memory_order_relaxed);
  }).detach();
}

// Spins this thread and another one for `seconds` of real time.
void spinTwoThreadsFor(double seconds) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  const auto spin = [until] {
    while (std::chrono::steady_clock::now() < until) {
    }
  };
  std::thread other(spin);
  spin();
  other.join();
}

// Writes kHostileProgramLogBytes of lines to the program's log.
void fillTheLog() {
  constexpr std::size_t kLineBytes = 128;
  const std::string line = std::string(kLineBytes - 1, 'l') + "\n";
  for (std::size_t written = 0; written < peers::kHostileProgramLogBytes; written += line.size()) {
    if (write(STDERR_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return;
  }
}

// Answers one request as `behaviour` says.
void answer(HostilePageBehaviour behaviour, const WebPageFrame& request) {
  WebPageHeader header;
  if (!isRequest(request.kind) || !WebPageReader(request).header(header)) return;
  // A warm-up is no page's: the program misbehaves on the pages a view
  // loads, whether it was started for the load or ahead of it, unless it
  // holds its warm-up.
  if (request.kind == WebPageKind::WarmUp) {
    if (behaviour == HostilePageBehaviour::HoldsItsWarmUp) holdFor(holdSeconds);
    return sendFrame(honestReply(request, header));
  }
  switch (behaviour) {
    case HostilePageBehaviour::FloodsBridgeCalls:
      floodBridgeCalls(header.page);
    case HostilePageBehaviour::AnswersWithTheWrongKind:
      sendFrame(encodeTextMessage(WebPageKind::Evaluated, header, ""));
      return;
    case HostilePageBehaviour::AnswersForAnotherPage:
      sendFrame(laidOut({header.page + 1, header.sequence}));
      return;
    case HostilePageBehaviour::AnswersOutOfOrder:
      sendFrame(laidOut({header.page, header.sequence + 1}));
      return;
    case HostilePageBehaviour::AnswersTwice:
      sendFrame(honestReply(request, header));
      sendFrame(honestReply(request, header));
      return;
    case HostilePageBehaviour::AsksUnasked:
      sendFrame(honestReply(request, header));
      sendFrame(encodeTextMessage(WebPageKind::Evaluate, {header.page, 0}, "1"));
      return;
    case HostilePageBehaviour::SendsAnEmptyHead:
      if (::send(kPageSocket, kEmptyHead, sizeof kEmptyHead, MSG_NOSIGNAL) != sizeof kEmptyHead) std::_Exit(0);
      while (true) pause();
    case HostilePageBehaviour::Trickles:
      trickleFrame(honestReply(request, header));
      return;
    case HostilePageBehaviour::HoldsHeldPages:
      if (request.kind == WebPageKind::Load) {
        WebPageHeader loaded;
        const std::optional<WebPageLoad> load = decodeLoad(request, loaded);
        if (load && load->url.find(peers::kHeldPageMark) != std::string::npos) return;
      }
      sendFrame(honestReply(request, header));
      return;
    case HostilePageBehaviour::DrawsSlowly:
      if (request.kind == WebPageKind::Draw) spendProcessorTime(peers::kHostileProgramDrawSeconds);
      sendFrame(honestReply(request, header));
      return;
    case HostilePageBehaviour::SpinsWhileDrawing:
      if (request.kind == WebPageKind::Draw) spinTwoThreadsFor(peers::kHostileProgramDrawHoldSeconds);
      sendFrame(honestReply(request, header));
      return;
    case HostilePageBehaviour::SpinsOnceAnswered:
    case HostilePageBehaviour::LogsAndSpinsOnceAnswered:
    case HostilePageBehaviour::HoldsItsWarmUp:
    case HostilePageBehaviour::Honest:
      sendFrame(honestReply(request, header));
      return;
  }
}

}  // namespace

// Started as the page program is: the app's process id, then the
// behaviour and the seconds it holds what it holds.
int main(int argc, char** argv) {
  const std::optional<HostilePageBehaviour> behaviour =
      argc == 4 ? peers::hostilePageBehaviourNamed(argv[2]) : std::nullopt;
  if (!behaviour) return 2;
  holdSeconds = std::strtod(argv[3], nullptr);
  answer(*behaviour, nextFrame());
  if (*behaviour == HostilePageBehaviour::SpinsOnceAnswered) spinForever();
  if (*behaviour == HostilePageBehaviour::LogsAndSpinsOnceAnswered) {
    spinForever();
    fillTheLog();
  }
  while (true) answer(*behaviour, nextFrame());
}
