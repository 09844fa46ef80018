#include "platform/services/webview/WebPageProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ThreadName.h"
#include "platform/services/webview/WebPageProcessLog.h"
#include "platform/services/webview/WebPageProcessSpawn.h"

namespace services {
namespace {

using Clock = std::chrono::steady_clock;

// The reading of the steady clock the channel's rules time requests by.
double now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

constexpr std::size_t kReadChunkBytes = 64 * 1024;
// A megabyte read between two checks of the process's memory and time.
constexpr int kReadChunksBetweenChecks = 16;
constexpr double kMebibyte = 1024.0 * 1024.0;
// /proc/<pid>/stat up to its processor times, with room for a long command.
constexpr std::size_t kStatBytes = 512;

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

// The processor time process `pid` has spent, its threads' together, in
// seconds (/proc/<pid>/stat: utime and stime, the 14th and 15th fields);
// -1 when it cannot be read.
double processorSeconds(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  std::FILE* file = std::fopen(path, "re");
  if (!file) return -1;
  char line[kStatBytes];
  const std::size_t got = std::fread(line, 1, sizeof line - 1, file);
  std::fclose(file);
  line[got] = '\0';
  // The command, in parentheses, may hold spaces and parentheses: the
  // fields follow the last one.
  const char* fields = std::strrchr(line, ')');
  unsigned long long user = 0;
  unsigned long long system = 0;
  if (!fields ||
      std::sscanf(fields + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2) {
    return -1;
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The processor time a page process spends while no request of the app's
// is open, window by window of real time: between two samples it counts
// only when no request was open at either, so work asked for never counts,
// however often the app asks (a page spinning while the person scrolls it
// is still measured between the draws).
class UnaskedWork {
 public:
  UnaskedWork(double coreShare, double windowSeconds) : coreShare_(coreShare), windowSeconds_(windowSeconds) {}

  // At `now`, the process has spent `processor` seconds in all (-1: not
  // known) and is `asked` to work or not. The seconds it spent unasked in
  // a window just ended, when past the share of it; else nullopt.
  std::optional<double> sample(double now, double processor, bool asked) {
    if (processor < 0) return std::nullopt;
    if (!last_) {
      windowSince_ = now;
    } else if (!asked && !last_->asked) {
      unasked_ += processor - last_->processor;
    }
    last_ = Sample{processor, asked};
    const double elapsed = now - windowSince_;
    if (elapsed < windowSeconds_) return std::nullopt;
    const double spent = std::exchange(unasked_, 0);
    windowSince_ = now;
    if (spent > coreShare_ * elapsed) return spent;
    return std::nullopt;
  }

  double windowSeconds() const { return windowSeconds_; }

 private:
  struct Sample {
    double processor;
    bool asked;
  };
  const double coreShare_;
  const double windowSeconds_;
  std::optional<Sample> last_;
  double windowSince_ = 0;
  double unasked_ = 0;  // in the window under way
};

// Hands a line of a page process's log to the app's own standard error,
// under one lock for every page process's log. A pipe takes a line (it fits
// PIPE_BUF) in one write whole, but a stream socket, as a service's
// standard error to the system's journal is, cuts a write into pieces of
// half its buffer and lets another writer's pieces in between, and any
// write may be cut short: the lock keeps each line whole there too,
// whatever reads the app's standard error and however slowly.
void writeToAppLog(const std::string& line) {
  static std::mutex oneLineAtATime;
  const std::lock_guard<std::mutex> lock(oneLineAtATime);
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = write(STDERR_FILENO, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

// Why a channel ended whose process closed its socket.
constexpr const char* kProcessEnded = "the page process ended";

// How long the reaping of a page process waits for its exit, once its
// socket closed (as it closes when the process exits), so its status is
// known.
constexpr double kEndingSeconds = 1;
// How long the reaping then waits for the end of the process's log, which
// the process's end closed: the channel is told it ended once what the
// process wrote is in the app's log, the line in which it said why it ended
// and a sanitizer report whose frames are still being named included: as
// long as the log may name frames, and no longer where the app's own log
// is not read.
constexpr double kLogEndingSeconds = WebPageProcessLog::kMostNamingSeconds;

// Whether process `pid` has ended, or ends within `seconds`.
bool endsWithin(pid_t pid, double seconds) {
  const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (handle < 0) return true;
  pollfd ended{handle, POLLIN, 0};
  const bool done = poll(&ended, 1, static_cast<int>(seconds * 1000)) == 1;
  close(handle);
  return done;
}

// Reads a page process's log (a pipe) into the app's log on a thread of
// its own, which watches nothing: however long the log takes (lines to cut,
// a report's frames to name), the process's memory and time are checked
// on time. It ends when the process's end closes the pipe.
class LogReader {
 public:
  LogReader(int pipe, int processId, const std::string& program)
      : pipe_(pipe), log_(std::make_unique<WebPageProcessLog>(processId, program, writeToAppLog)) {}
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  void run() {
    foundation::nameCurrentThread("web page log");
    char buffer[kReadChunkBytes];
    while (true) {
      const ssize_t got = read(pipe_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      log_->add(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_);
    log_->end();
    const std::lock_guard<std::mutex> lock(mutex_);
    why_ = log_->whyItEnds();
    log_.reset();
    ended_ = true;
    endedChanged_.notify_all();
  }

  // Why the process said it ends before its first page, once its log ended
  // or `seconds` passed; "" when it said nothing.
  std::string whyItEnds(double seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    endedChanged_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return ended_; });
    return why_;
  }

 private:
  const int pipe_;
  std::unique_ptr<WebPageProcessLog> log_;  // the reading thread's own
  std::mutex mutex_;
  std::condition_variable endedChanged_;
  bool ended_ = false;  // guarded by mutex_
  std::string why_;     // guarded by mutex_
};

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

std::string WebPageCeilings::tookLonger(double ceiling) {
  return "the page took longer than " + seconds(ceiling) + " s";
}

class WebPageProcess::Watcher : public std::enable_shared_from_this<Watcher> {
 public:
  Watcher(WebPageCeilings ceilings, WebPageProgram program)
      : ceilings_(ceilings),
        program_(std::move(program)),
        unasked_(ceilings.unaskedCoreShare, ceilings.unaskedWindowSeconds) {}
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  void whenGone(std::function<void()> gone) {
    std::lock_guard<std::mutex> lock(mutex_);
    gone_ = std::move(gone);
    if (reaped_) postGone();
  }

  // Handlers set after an end was told hear it too: a process started
  // ahead may end before its page's handlers come.
  void setHandlers(Received received, Ended ended) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_ = std::make_shared<Handlers>(Handlers{std::move(received), std::move(ended)});
    if (!announced_) return;
    announced_ = false;
    announce();
  }

  bool startOnce() { return started_ ? !ended() : start(); }

  void send(WebPageFrame frame) {
    if (!startOnce()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_) return;
    rules_.sent(frame, now());
    // The frame's bytes move to the queue: the main thread copies no page.
    std::string head = frameHead(frame);
    out_.push_back(Outgoing{std::move(head), std::move(frame)});
    wake();
  }

  std::optional<WebPageFrame> request(WebPageFrame frame, std::uint32_t sequence, double seconds) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      awaited_ = sequence;
      reply_.reset();
    }
    send(std::move(frame));
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::unique_lock<std::mutex> lock(mutex_);
    while (replied_.wait_until(lock, deadline, [&] { return reply_ || ended_ || !callsWhileAwaited_.empty(); })) {
      if (reply_ || ended_) break;
      // A bridge call of the script the app waits on: answered here, by the
      // handler, as the main queue would.
      WebPageFrame call = std::move(callsWhileAwaited_.front());
      callsWhileAwaited_.pop_front();
      const std::shared_ptr<Handlers> handlers = handlers_;
      lock.unlock();
      if (handlers->received) handlers->received(std::move(call));
      lock.lock();
    }
    awaited_.reset();
    while (!callsWhileAwaited_.empty()) {
      handOn(std::move(callsWhileAwaited_.front()));
      callsWhileAwaited_.pop_front();
    }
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

  // Ends the process, if any, and lets the thread go: it reaps the process
  // and ends on its own, holding this watcher until then, so the main thread
  // never waits for a process to die. Nothing more reaches the handlers.
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      handlers_.reset();
      finish("the web view closed");
      wake();
    }
    if (thread_.joinable()) thread_.detach();
  }

 private:
  using Bounds = WebPageChannelBounds;

  struct Handlers {
    Received received;
    Ended ended;
  };
  // A frame on its way: its head, the frame, and how much of them is sent.
  struct Outgoing {
    std::string head;
    WebPageFrame frame;
    std::size_t sent = 0;
  };
  // Frames handed to the main queue and not yet taken.
  struct Backlog {
    std::atomic<int> frames{0};
    std::atomic<std::size_t> bytes{0};

    // Whether the reading waits for the main thread to take some.
    bool full() const {
      return frames.load() >= Bounds::kMostWaitingFrames || bytes.load() >= Bounds::kMostWaitingBytes;
    }
  };

  bool start() {
    started_ = true;
    // A channel ended before its first frame starts no process: it has
    // gone already.
    if (ended()) return false;
    int pair[2];
    int log[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0 ||
        pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0 || pipe2(log, O_CLOEXEC) != 0) {
      markEnded("the page process could not start");
      return false;
    }
    socket_ = pair[0];
    fcntl(socket_, F_SETFL, O_NONBLOCK);
    setsockopt(socket_, SOL_SOCKET, SO_SNDBUF, &Bounds::kMostUnreadBytes, sizeof Bounds::kMostUnreadBytes);
    const pid_t pid = spawnPageProgram(program_.path, program_.arguments, pair[1], log[1]);
    close(pair[1]);
    close(log[1]);
    if (pid < 0) {
      close(log[0]);
      markEnded("the page process could not start: " + program_.path);
      return false;
    }
    pid_ = pid;
    processId_ = pid;
    logReader_ = std::make_shared<LogReader>(log[0], pid, program_.path);
    std::thread([reader = logReader_] { reader->run(); }).detach();
    thread_ = std::thread([self = shared_from_this()] { self->run(); });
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
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
    } else {
      // No process was started, and none will be: nothing to wait for.
      reaped_ = true;
      postGone();
    }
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
      bool reading = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ended_) break;
        writing = !out_.empty();
        // The main thread waiting on a reply takes it past the backlog.
        reading = awaited_.has_value() || !backlog_->full();
      }
      const short events = static_cast<short>((reading ? POLLIN : 0) | (writing ? POLLOUT : 0));
      pollfd fds[2] = {{socket_, events, 0}, {wakePipe_[0], POLLIN, 0}};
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

  // Reads what has come, up to kReadChunksBetweenChecks chunks, so memory
  // and time are checked between frames however fast the page sends.
  void readFrames() {
    char buffer[kReadChunkBytes];
    for (int chunk = 0; chunk < kReadChunksBetweenChecks; ++chunk) {
      const ssize_t got = recv(socket_, buffer, sizeof buffer, 0);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        std::lock_guard<std::mutex> lock(mutex_);
        finish(kProcessEnded);
        return;
      }
      if (got < 0) return;
      if (!frames_.add(buffer, static_cast<std::size_t>(got))) break;
      while (std::optional<WebPageFrame> frame = frames_.next()) {
        if (!accept(std::move(*frame))) return;
      }
      if (frames_.broken()) break;
    }
    if (!frames_.broken()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    finish(WebPageChannelRules::kBrokeProtocol);
  }

  // Checks one frame by the channel's rules and hands it on: the reply the
  // main thread waits for, and the calls that come meanwhile, to request();
  // the rest to the main queue. False when the channel ended over it.
  bool accept(WebPageFrame frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_) return false;
    if (const std::optional<std::string> broken = rules_.received(frame, now())) {
      finish(*broken);
      return false;
    }
    framed_ = true;
    WebPageHeader header;
    if (isReply(frame.kind) && awaited_ && WebPageReader(frame).header(header) && header.sequence == *awaited_) {
      reply_ = std::move(frame);
      replied_.notify_all();
    } else if (!isReply(frame.kind) && awaited_) {
      callsWhileAwaited_.push_back(std::move(frame));
      replied_.notify_all();
    } else {
      handOn(std::move(frame));
    }
    return true;
  }

  // Hands a frame to the handler on the main queue (mutex held).
  void handOn(WebPageFrame frame) {
    const std::size_t bytes = frameSize(frame);
    backlog_->frames += 1;
    backlog_->bytes += bytes;
    const std::weak_ptr<Handlers> weak = handlers_;
    foundation::DispatchQueue::main()->async(
        [weak, watcher = weak_from_this(), backlog = backlog_, bytes, frame = std::move(frame)]() mutable {
          const bool wasFull = backlog->full();
          backlog->frames -= 1;
          backlog->bytes -= bytes;
          // The reading stopped at the bound goes on at once, not at the next check.
          if (const auto self = watcher.lock(); self && wasFull && !backlog->full()) self->wakeReading();
          if (const auto handlers = weak.lock(); handlers && handlers->received) handlers->received(std::move(frame));
        });
  }

  void wakeReading() {
    std::lock_guard<std::mutex> lock(mutex_);
    wake();
  }

  void writeSome() {
    std::lock_guard<std::mutex> lock(mutex_);
    while (!out_.empty()) {
      Outgoing& next = out_.front();
      iovec parts[3];
      std::size_t skip = next.sent;
      int count = 0;
      for (std::string* part : {&next.head, &next.frame.fields, &next.frame.payload}) {
        const std::size_t skipped = std::min(skip, part->size());
        skip -= skipped;
        if (part->size() > skipped) parts[count++] = {part->data() + skipped, part->size() - skipped};
      }
      msghdr message{};
      message.msg_iov = parts;
      message.msg_iovlen = static_cast<std::size_t>(count);
      const ssize_t sent = sendmsg(socket_, &message, MSG_NOSIGNAL);
      if (sent < 0) {
        if (errno != EAGAIN && errno != EINTR) finish(kProcessEnded);
        return;
      }
      next.sent += static_cast<std::size_t>(sent);
      if (next.sent < next.head.size() + frameSize(next.frame)) return;
      rules_.delivered(next.frame);
      out_.pop_front();
    }
  }

  // Ends the process past its memory, the time of the request it is on, or
  // its share of a core while nothing is asked of it.
  void watch() {
    const std::int64_t resident = residentBytes(pid_);
    if (resident > peak_.load()) peak_ = resident;
    const double processor = processorSeconds(pid_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (resident > ceilings_.memoryBytes) {
      finish("the page took more than " + seconds(ceilings_.memoryBytes / kMebibyte) + " MiB");
      return;
    }
    const std::optional<WebPageChannelRules::Busy> busy = rules_.busy();
    if (const std::optional<double> spent = unasked_.sample(now(), processor, busy.has_value())) {
      // Said before the end, so the line is in the app's log by the time
      // anyone sees the process gone.
      writeToAppLog(WebPageProcessLog::lineOf(pid_, std::string(WebPageCeilings::kWorkedUnasked) + ": " +
                                                        seconds(*spent) + " s of processor time in " +
                                                        seconds(unasked_.windowSeconds()) + " s; ended"));
      finish(WebPageCeilings::kWorkedUnasked);
      return;
    }
    if (!busy) return;
    const double ceiling = busy->kind == WebPageKind::Draw ? ceilings_.drawSeconds : ceilings_.loadSeconds;
    if (now() - busy->since > ceiling) finish(WebPageCeilings::tookLonger(ceiling));
  }

  void reap() {
    bool endedByItself = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      endedByItself = reason_ == kProcessEnded;
    }
    int status = 0;
    const bool exited = endsWithin(pid_, endedByItself ? kEndingSeconds : 0) && waitpid(pid_, &status, WNOHANG) == pid_;
    if (!exited) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    const std::string why = logReader_->whyItEnds(kLogEndingSeconds);
    std::lock_guard<std::mutex> lock(mutex_);
    if (reason_ == kProcessEnded && exited) {
      reason_ = endingOf(status);
      // Why it ended before its first page, as it said: the cause the
      // notice shows for, named in the app's log.
      if (!framed_ && !why.empty()) {
        reason_ += " before its first page: " + why;
        writeToAppLog(WebPageProcessLog::lineOf(pid_, reason_));
      }
    }
    processId_ = 0;
    close(socket_);
    close(wakePipe_[0]);
    close(wakePipe_[1]);
    wakePipe_[0] = wakePipe_[1] = -1;
    announce();
    reaped_ = true;
    postGone();
  }

  // Tells, once, on the main queue, that the process has gone (mutex held).
  void postGone() {
    if (gone_) foundation::DispatchQueue::main()->async(std::exchange(gone_, nullptr));
  }

  const WebPageCeilings ceilings_;
  WebPageProgram program_;
  std::shared_ptr<Handlers> handlers_ = std::make_shared<Handlers>();
  const std::shared_ptr<Backlog> backlog_ = std::make_shared<Backlog>();
  mutable std::mutex mutex_;
  std::condition_variable replied_;
  bool started_ = false;  // main thread only
  pid_t pid_ = 0;
  int socket_ = -1;
  int wakePipe_[2] = {-1, -1};
  std::thread thread_;
  std::shared_ptr<LogReader> logReader_;  // its own thread holds it too
  // Guarded by mutex_.
  std::deque<Outgoing> out_;
  WebPageChannelRules rules_;
  std::optional<std::uint32_t> awaited_;
  std::optional<WebPageFrame> reply_;
  std::deque<WebPageFrame> callsWhileAwaited_;
  bool ended_ = false;
  bool stopping_ = false;
  bool announced_ = false;
  bool framed_ = false;  // a frame came from the process
  bool reaped_ = false;
  std::function<void()> gone_;
  std::string reason_;
  // The reading thread's own.
  WebPageFrameReader frames_{WebPageWireLimits::kMostFrameFromPageBytes};
  UnaskedWork unasked_;
  std::atomic<int> processId_{0};
  std::atomic<std::int64_t> peak_{0};
};

WebPageProcess::WebPageProcess(WebPageCeilings ceilings, WebPageProgram program)
    : watcher_(std::make_shared<Watcher>(ceilings, std::move(program))) {}

WebPageProcess::~WebPageProcess() { watcher_->stop(); }

bool WebPageProcess::start() { return watcher_->startOnce(); }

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

void WebPageProcess::whenGone(std::function<void()> gone) { watcher_->whenGone(std::move(gone)); }

}  // namespace services
