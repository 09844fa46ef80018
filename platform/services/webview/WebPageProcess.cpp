#include "platform/services/webview/WebPageProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ThreadName.h"
#include "platform/services/webview/WebPageProcessProgram.h"

namespace services {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunkBytes = 64 * 1024;
constexpr double kMebibyte = 1024.0 * 1024.0;

// The process's resident memory in bytes; -1 when it cannot be read.
std::int64_t residentBytes(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
  std::FILE* file = std::fopen(path, "re");
  if (!file) return -1;
  long size = 0;
  long resident = 0;
  const int read = std::fscanf(file, "%ld %ld", &size, &resident);
  std::fclose(file);
  if (read != 2) return -1;
  return static_cast<std::int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

std::string seconds(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// Why a process that ended by itself ended.
std::string endingOf(int status) {
  if (WIFSIGNALED(status)) return "the page process ended by signal " + std::to_string(WTERMSIG(status));
  return "the page process ended with status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

class WebPageProcess::Watcher {
 public:
  explicit Watcher(WebPageCeilings ceilings) : ceilings_(ceilings) {}

  void setHandlers(Received received, Ended ended) {
    handlers_ = std::make_shared<Handlers>(Handlers{std::move(received), std::move(ended)});
  }

  void send(WebPageFrame frame) {
    if (!started_ && !start()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_) return;
    WebPageHeader header;
    if (frame.kind != WebPageKind::BridgeAnswer && WebPageReader(frame).header(header)) {
      if (pending_.empty()) headSince_ = Clock::now();
      pending_.push_back({header.sequence, frame.kind == WebPageKind::Draw ? ceilings_.drawSeconds
                                                                           : ceilings_.loadSeconds});
    }
    // The frame's fields move to the queue: the main thread copies no page.
    out_.push_back(Outgoing{frameHead(frame), std::move(frame.fields)});
    wake();
  }

  std::optional<WebPageFrame> request(WebPageFrame frame, std::uint32_t sequence, double seconds) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      awaited_ = sequence;
      reply_.reset();
    }
    send(std::move(frame));
    std::unique_lock<std::mutex> lock(mutex_);
    replied_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return reply_.has_value() || ended_; });
    awaited_.reset();
    return std::exchange(reply_, std::nullopt);
  }

  bool ended() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_;
  }

  void end(const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    finish(reason);
  }

  int processId() const { return processId_.load(); }
  std::int64_t peakMemoryBytes() const { return peak_.load(); }

  // Ends the process, if any, and waits for the thread.
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      finish("the web view closed");
      wake();
    }
    if (thread_.joinable()) thread_.join();
  }

 private:
  struct Handlers {
    Received received;
    Ended ended;
  };
  struct Pending {
    std::uint32_t sequence;
    double ceilingSeconds;
  };
  // A frame on its way: its head, its fields and how much of both is sent.
  struct Outgoing {
    std::string head;
    std::string fields;
    std::size_t sent = 0;
  };

  bool start() {
    started_ = true;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0 || pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
      markEnded("the page process could not start");
      return false;
    }
    socket_ = pair[0];
    fcntl(socket_, F_SETFL, O_NONBLOCK);
    const std::string program = pageProgramPath();
    const pid_t pid = spawnPageProgram(program, pair[1]);
    close(pair[1]);
    if (pid < 0) {
      markEnded("the page process could not start: " + program);
      return false;
    }
    pid_ = pid;
    processId_ = pid;
    thread_ = std::thread([this] { run(); });
    return true;
  }

  void markEnded(const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    finish(reason);
    announce();
  }

  // Ends the channel once, for `reason` (mutex held): the process is killed,
  // the thread reaps it and tells the handler.
  void finish(const std::string& reason) {
    if (ended_) return;
    ended_ = true;
    reason_ = reason;
    if (pid_ > 0) kill(pid_, SIGKILL);
    replied_.notify_all();
    wake();
  }

  // Tells the handler, on the main queue, that the channel ended (mutex held).
  void announce() {
    if (announced_ || stopping_) return;
    announced_ = true;
    const std::weak_ptr<Handlers> weak = handlers_;
    foundation::DispatchQueue::main()->async([weak, reason = reason_] {
      if (const auto handlers = weak.lock(); handlers && handlers->ended) handlers->ended(reason);
    });
  }

  void wake() {
    if (wakePipe_[1] >= 0) {
      const char byte = 0;
      [[maybe_unused]] const ssize_t ignored = write(wakePipe_[1], &byte, 1);
    }
  }

  void run() {
    foundation::nameCurrentThread("web page");
    const int interval = static_cast<int>(kWatchIntervalSeconds * 1000);
    while (true) {
      bool writing = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ended_) break;
        writing = !out_.empty();
      }
      pollfd fds[2] = {{socket_, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0}, {wakePipe_[0], POLLIN, 0}};
      poll(fds, 2, interval);
      char drain[64];
      while (read(wakePipe_[0], drain, sizeof drain) > 0) {
      }
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) readFrames();
      if (fds[0].revents & POLLOUT) writeSome();
      watch();
    }
    reap();
  }

  void readFrames() {
    char buffer[kReadChunkBytes];
    while (true) {
      const ssize_t got = recv(socket_, buffer, sizeof buffer, 0);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        std::lock_guard<std::mutex> lock(mutex_);
        finish("the page process ended");
        return;
      }
      if (got < 0) return;
      if (!frames_.add(buffer, static_cast<std::size_t>(got))) break;
      while (std::optional<WebPageFrame> frame = frames_.next()) {
        if (!accept(std::move(*frame))) return;
      }
      if (frames_.broken()) break;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    finish("the page process broke the protocol");
  }

  // Checks one frame against the requests open and hands it on; false when
  // it broke the protocol (the channel then ended).
  bool accept(WebPageFrame frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_) return false;
    WebPageHeader header;
    if (isReply(frame.kind)) {
      if (pending_.empty() || !WebPageReader(frame).header(header) || header.sequence != pending_.front().sequence) {
        finish("the page process broke the protocol");
        return false;
      }
      pending_.pop_front();
      headSince_ = Clock::now();
      if (awaited_ && *awaited_ == header.sequence) {
        reply_ = std::move(frame);
        replied_.notify_all();
        return true;
      }
    } else if ((frame.kind != WebPageKind::NeedPicture && frame.kind != WebPageKind::BridgeCall) || pending_.empty()) {
      // The page speaks unasked only while it works on a request.
      finish("the page process broke the protocol");
      return false;
    }
    const std::weak_ptr<Handlers> weak = handlers_;
    foundation::DispatchQueue::main()->async([weak, frame = std::move(frame)]() mutable {
      if (const auto handlers = weak.lock(); handlers && handlers->received) handlers->received(std::move(frame));
    });
    return true;
  }

  void writeSome() {
    std::lock_guard<std::mutex> lock(mutex_);
    while (!out_.empty()) {
      Outgoing& next = out_.front();
      const std::size_t headLeft = next.sent < next.head.size() ? next.head.size() - next.sent : 0;
      const std::size_t fieldsDone = next.sent - (next.head.size() - headLeft);
      iovec parts[2] = {{next.head.data() + (next.head.size() - headLeft), headLeft},
                        {next.fields.data() + fieldsDone, next.fields.size() - fieldsDone}};
      msghdr message{};
      message.msg_iov = parts;
      message.msg_iovlen = 2;
      const ssize_t sent = sendmsg(socket_, &message, MSG_NOSIGNAL);
      if (sent < 0) {
        if (errno != EAGAIN && errno != EINTR) finish("the page process ended");
        return;
      }
      next.sent += static_cast<std::size_t>(sent);
      if (next.sent < next.head.size() + next.fields.size()) return;
      out_.pop_front();
    }
  }

  // Ends the process past its memory or the time of the request it is on.
  void watch() {
    const std::int64_t resident = residentBytes(pid_);
    if (resident > peak_.load()) peak_ = resident;
    std::lock_guard<std::mutex> lock(mutex_);
    if (resident > ceilings_.memoryBytes) {
      finish("the page took more than " + seconds(ceilings_.memoryBytes / kMebibyte) + " MiB");
      return;
    }
    if (pending_.empty()) return;
    const std::chrono::duration<double> busy = Clock::now() - headSince_;
    if (busy.count() > pending_.front().ceilingSeconds) {
      finish("the page took longer than " + seconds(pending_.front().ceilingSeconds) + " s");
    }
  }

  void reap() {
    int status = 0;
    const bool exited = waitpid(pid_, &status, WNOHANG) == pid_;
    if (!exited) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (reason_ == "the page process ended" && exited) reason_ = endingOf(status);
    processId_ = 0;
    close(socket_);
    close(wakePipe_[0]);
    close(wakePipe_[1]);
    wakePipe_[0] = wakePipe_[1] = -1;
    announce();
  }

  const WebPageCeilings ceilings_;
  std::shared_ptr<Handlers> handlers_ = std::make_shared<Handlers>();
  mutable std::mutex mutex_;
  std::condition_variable replied_;
  bool started_ = false;  // main thread only
  pid_t pid_ = 0;
  int socket_ = -1;
  int wakePipe_[2] = {-1, -1};
  std::thread thread_;
  // Guarded by mutex_.
  std::deque<Outgoing> out_;
  std::deque<Pending> pending_;
  Clock::time_point headSince_;
  std::optional<std::uint32_t> awaited_;
  std::optional<WebPageFrame> reply_;
  bool ended_ = false;
  bool stopping_ = false;
  bool announced_ = false;
  std::string reason_;
  // The reading thread's own.
  WebPageFrameReader frames_{WebPageWireLimits::kMostFrameFromPageBytes};
  std::atomic<int> processId_{0};
  std::atomic<std::int64_t> peak_{0};
};

WebPageProcess::WebPageProcess(WebPageCeilings ceilings) : watcher_(std::make_unique<Watcher>(ceilings)) {}

WebPageProcess::~WebPageProcess() { watcher_->stop(); }

void WebPageProcess::setHandlers(Received received, Ended ended) {
  watcher_->setHandlers(std::move(received), std::move(ended));
}

void WebPageProcess::send(WebPageFrame frame) { watcher_->send(std::move(frame)); }

std::optional<WebPageFrame> WebPageProcess::request(WebPageFrame frame, std::uint32_t sequence, double seconds) {
  return watcher_->request(std::move(frame), sequence, seconds);
}

bool WebPageProcess::ended() const { return watcher_->ended(); }

void WebPageProcess::end(const std::string& reason) { watcher_->end(reason); }

int WebPageProcess::processId() const { return watcher_->processId(); }

std::int64_t WebPageProcess::peakMemoryBytes() const { return watcher_->peakMemoryBytes(); }

}  // namespace services
