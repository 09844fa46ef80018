#pragma once
// The WebKit page host (platform_services_webview_host) as tests drive it:
// the real program, started by the app's spawn on a socket pair with the
// app's display's environment, and the frames it sends, read as they come
// with a deadline for each.

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/webview/WebPageProcessSpawn.h"
#include "platform/services/webview/wire/WebPageWire.h"
#include "tests/support/Timeouts.h"

namespace services {

inline constexpr int kHostSocketBufferBytes = 1 << 20;
// What a test keeps of the host's log, to show when it fails.
inline constexpr std::size_t kHostMostLogBytes = 16 * 1024;

// A process descending from a page host, as /proc lists it.
struct HostDescendant {
  pid_t parent = 0;
  bool web = false;  // it runs WebKit's web process program
};

// The processes descending from `host` now (WebKit's, its sandbox's), by id.
inline std::map<pid_t, HostDescendant> descendantsOf(pid_t host) {
  std::map<pid_t, HostDescendant> processes;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink(entry.path() / "exe", error);
    if (line.rfind(')') == std::string::npos) continue;
    const pid_t parent = std::stoi(line.substr(line.rfind(')') + 4));
    processes[std::stoi(name)] = {parent, !error && program.filename() == "WebKitWebProcess"};
  }
  std::map<pid_t, HostDescendant> descendants;
  for (const auto& [pid, process] : processes) {
    for (pid_t at = process.parent; processes.count(at); at = processes[at].parent) {
      if (at != host) continue;
      descendants[pid] = process;
      break;
    }
  }
  return descendants;
}

// A page host on its socket; the frames it sent, read as they come.
class PageHost {
 public:
  explicit PageHost(const std::vector<std::string>& environment) {
    started_ = startPageProgram(besideThisProgram(kPageProgramName), {}, kHostSocketBufferBytes, environment);
  }
  ~PageHost() {
    closeSocket();
    if (started_) {
      reapPageProgram(started_->pid, supporttest::inSeconds(supporttest::kRoundTripLimit));
      close(started_->log);
    }
  }
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  bool started() const { return started_.has_value(); }
  pid_t pid() const { return started_->pid; }

  void send(const WebPageFrame& frame) {
    const std::string bytes = frameBytes(frame);
    std::size_t at = 0;
    while (at < bytes.size()) {
      pollfd room{started_->socket, POLLOUT, 0};
      if (poll(&room, 1, supporttest::inMilliseconds(supporttest::kRoundTripLimit)) != 1) return;
      const ssize_t sent = write(started_->socket, bytes.data() + at, bytes.size() - at);
      if (sent <= 0) return;
      at += static_cast<std::size_t>(sent);
    }
  }

  // The next frame the host sends within `limit`; nullopt when none came.
  // What it logs meanwhile is kept (its log pipe never fills).
  std::optional<WebPageFrame> next(supporttest::Limit limit = supporttest::kRoundTripLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      if (std::optional<WebPageFrame> frame = reader_.next()) return frame;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd ready[] = {{started_->socket, POLLIN, 0}, {started_->log, POLLIN, 0}};
      if (left.count() <= 0 || poll(ready, 2, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char buffer[64 * 1024];
      if (ready[1].revents != 0) {
        const ssize_t logged = read(started_->log, buffer, sizeof buffer);
        if (logged > 0) said_.append(buffer, static_cast<std::size_t>(logged));
        if (said_.size() > kHostMostLogBytes) said_.erase(0, said_.size() - kHostMostLogBytes);
      }
      if (ready[0].revents == 0) continue;
      const ssize_t got = read(started_->socket, buffer, sizeof buffer);
      if (got <= 0 || !reader_.add(buffer, static_cast<std::size_t>(got))) return std::nullopt;
    }
  }
  // The end of what the host logged so far.
  const std::string& said() const { return said_; }

  // Frames until one of `kind` (any reply when `kind` is nullopt), which
  // it answers; the others are kept in `passed`.
  std::optional<WebPageFrame> until(std::optional<WebPageKind> kind,
                                    supporttest::Limit limit = supporttest::kRoundTripLimit) {
    while (std::optional<WebPageFrame> frame = next(limit)) {
      if (kind ? frame->kind == *kind : isReply(frame->kind)) return frame;
      passed.push_back(std::move(*frame));
    }
    return std::nullopt;
  }
  std::optional<WebPageFrame> nextReply(supporttest::Limit limit = supporttest::kRoundTripLimit) {
    return until(std::nullopt, limit);
  }
  // The page's answer to `script`, asked as request `header`, as text.
  std::string evaluate(const WebPageHeader& header, const std::string& script) {
    send(encodeTextMessage(WebPageKind::Evaluate, header, script));
    const std::optional<WebPageFrame> reply = until(WebPageKind::Evaluated);
    WebPageHeader answered;
    const std::optional<std::string> text =
        reply ? decodeTextMessage(*reply, answered, WebPageWireLimits::kMostJSONBytes) : std::nullopt;
    return text.value_or("<no answer>");
  }

  // The frames of `kind` passed so far.
  std::vector<WebPageFrame> passedOf(WebPageKind kind) const {
    std::vector<WebPageFrame> found;
    std::copy_if(passed.begin(), passed.end(), std::back_inserter(found),
                 [&](const WebPageFrame& frame) { return frame.kind == kind; });
    return found;
  }

  void closeSocket() {
    if (started_ && started_->socket >= 0) close(std::exchange(started_->socket, -1));
  }
  // How the host ended once its socket closed or it read what it could not.
  ReapedPageProgram end() {
    const ReapedPageProgram reaped =
        reapPageProgram(started_->pid, supporttest::inSeconds(supporttest::kRoundTripLimit));
    close(started_->log);
    closeSocket();
    started_.reset();
    return reaped;
  }

  std::vector<WebPageFrame> passed;

 private:
  std::optional<StartedPageProgram> started_;
  WebPageFrameReader reader_{WebPageWireLimits::kMostFrameFromPageBytes};
  std::string said_;
};

}  // namespace services
