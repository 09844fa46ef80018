#include "platform/services/webview/WebPageProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/foundation/AppLog.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ThreadName.h"
#include "platform/services/webview/WebPageDisplay.h"
#include "platform/services/webview/WebPageOutgoingFrames.h"
#include "platform/services/webview/WebPageProcessLog.h"
#include "platform/services/webview/WebPageProcessLogReader.h"
#include "platform/services/webview/WebPageProcessSpawn.h"
#include "platform/services/webview/WebPageProcessWatch.h"

namespace services {
namespace {

using Clock = std::chrono::steady_clock;

// The reading of the steady clock the channel's rules time requests by.
double now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

constexpr std::size_t kReadChunkBytes = 64 * 1024;
// A megabyte read between two checks of the process's memory and time.
constexpr int kReadChunksBetweenChecks = 16;

// Why a channel ended whose process closed its socket.
constexpr const char* kProcessEnded = "the page process ended";
// Why a channel ended whose process could not be started.
constexpr const char* kNotStarted = "the page process could not start";
// Why a channel ended whose program needs the app's display, which could
// not start.
constexpr const char* kNoDisplay = "the page process has no display";

// How long the reaping of a page process waits for its exit, once its
// socket closed (as it closes when the process exits), so its status is
// known.
constexpr double kEndingSeconds = 1;
// How long the reaping then waits for the process's log to be drained,
// which the process's end closed: the channel is told it ended once what
// the process wrote has been read and handed to the app's log (not
// written there: foundation::AppLog), the line in which it said why it ended
// and a sanitizer report whose frames are still being named included: as
// long as the log may name frames.
constexpr double kLogEndingSeconds = WebPageProcessLog::kMostNamingSeconds;

}  // namespace

class WebPageProcess::Watcher : public std::enable_shared_from_this<Watcher> {
 public:
  Watcher(WebPageCeilings ceilings, WebPageProgram program)
      : program_(std::move(program)),
        watch_(ceilings) {}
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
    out_.push(std::move(frame));
    wake();
  }

  std::optional<WebPageFrame> request(WebPageFrame frame, std::uint32_t sequence, double seconds) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      awaited_ = sequence;
      reply_.reset();
      // The page's calls the main queue holds unserved: the page's script
      // may wait on one, and the reply on that script.
      for (auto& [number, call] : unservedCalls_) callsWhileAwaited_.push_back(std::move(call));
      unservedCalls_.clear();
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
  std::int64_t peakMemoryBytes() const { return watch_.peakMemoryBytes(); }

  // Ends the process, if any, and lets the thread go: it reaps the process
  // and ends on its own, holding this watcher until then, so the main thread
  // never waits for a process to die. Nothing more reaches the handlers.
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      handlers_.reset();
      finish(WebPageProcess::kClosedReason);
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
    std::vector<std::string> environment = program_.environment;
    if (program_.onDisplay) {
      WebPageDisplay& display = WebPageDisplay::shared();
      if (!display.start()) {
        notStarted(kNoDisplay, display.error());
        return false;
      }
      const std::vector<std::string> shown = display.environment();
      environment.insert(environment.end(), shown.begin(), shown.end());
    }
    if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
      notStarted(kNotStarted);
      return false;
    }
    const std::optional<StartedPageProgram> started =
        startPageProgram(program_.path, program_.arguments, Bounds::kMostUnreadBytes, environment);
    if (!started) {
      const int error = errno;
      close(wakePipe_[0]);
      close(wakePipe_[1]);
      wakePipe_[0] = wakePipe_[1] = -1;
      notStarted(std::string(kNotStarted) + ": " + program_.path, std::strerror(error));
      return false;
    }
    socket_ = started->socket;
    pid_ = started->pid;
    processId_ = pid_;
    tree_.emplace(pid_);
    logReader_ = std::make_shared<WebPageProcessLogReader>(started->log, pid_, program_.path);
    std::thread([reader = logReader_] { reader->run(); }).detach();
    thread_ = std::thread([self = shared_from_this()] { self->run(); });
    return true;
  }

  // No process could start: the channel ends for `reason`, and the app's
  // log says so, with `cause` when there is one.
  void notStarted(const std::string& reason, const std::string& cause = "") {
    sayEnd(0, cause.empty() ? reason : reason + " (" + cause + ")");
    std::lock_guard<std::mutex> lock(mutex_);
    finish(reason);
    announce();
  }

  // The one line of the app's log that says how page process `pid` ended.
  static void sayEnd(pid_t pid, const std::string& how) {
    foundation::AppLog::shared().say(WebPageProcessLog::lineOf(pid, how), foundation::AppLog::Worth::Report);
  }

  // Ends the channel once, for `reason` (mutex held): the process is killed,
  // the thread reaps it, tells the handler and says `said` (the reason
  // when empty) in the app's log.
  void finish(const std::string& reason, const std::string& said = "") {
    if (ended_) return;
    ended_ = true;
    reason_ = reason;
    said_ = said.empty() ? reason : said;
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

  // Hands a frame to the handler on the main queue (mutex held). A call of
  // the page's waits there among the unserved ones, which a request()
  // made meanwhile serves first.
  void handOn(WebPageFrame frame) {
    const std::size_t bytes = frameSize(frame);
    backlog_->frames += 1;
    backlog_->bytes += bytes;
    std::optional<std::uint64_t> call;
    if (!isReply(frame.kind)) {
      call = nextCall_++;
      unservedCalls_.emplace_back(*call, std::move(frame));
    }
    const std::weak_ptr<Handlers> weak = handlers_;
    foundation::DispatchQueue::main()->async(
        [weak, watcher = weak_from_this(), backlog = backlog_, bytes, call, frame = std::move(frame)]() mutable {
          const bool wasFull = backlog->full();
          backlog->frames -= 1;
          backlog->bytes -= bytes;
          const auto self = watcher.lock();
          // The reading stopped at the bound goes on at once, not at the next check.
          if (self && wasFull && !backlog->full()) self->wakeReading();
          if (call && !(self && self->takeUnservedCall(*call, frame))) return;
          if (const auto handlers = weak.lock(); handlers && handlers->received) handlers->received(std::move(frame));
        });
  }

  // Takes the unserved call numbered `number` into `frame`; false when a
  // request() served it already.
  bool takeUnservedCall(std::uint64_t number, WebPageFrame& frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = unservedCalls_.begin(); it != unservedCalls_.end(); ++it) {
      if (it->first != number) continue;
      frame = std::move(it->second);
      unservedCalls_.erase(it);
      return true;
    }
    return false;
  }

  void wakeReading() {
    std::lock_guard<std::mutex> lock(mutex_);
    wake();
  }

  void writeSome() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!out_.writeTo(socket_, [this](const WebPageFrame& frame) { rules_.delivered(frame); })) finish(kProcessEnded);
  }

  // Ends the process past its memory, the time of the request it is on,
  // its share of a core unasked or over its life, or its processes, its
  // descendants with it.
  void watch() {
    const WebPageProcessWatch::Usage usage = tree_->read(now());
    std::optional<WebPageChannelRules::Busy> busy;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      busy = rules_.busy();
    }
    const std::optional<WebPageProcessWatch::End> verdict = watch_.check(usage, busy, now());
    if (!verdict) return;
    std::lock_guard<std::mutex> lock(mutex_);
    finish(verdict->reason, verdict->said);
  }

  void reap() {
    bool endedByItself = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      endedByItself = reason_ == kProcessEnded;
    }
    const ReapedPageProgram reaped = reapPageProgram(pid_, endedByItself ? kEndingSeconds : 0);
    // WebKit's processes end with their page program, but not at once:
    // its place is free once they have gone too.
    tree_->endDescendants(kEndingSeconds);
    const std::string why = logReader_->whyItEnds(kLogEndingSeconds);
    std::string said;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A process that ended by itself (crashed, aborted, killed from
      // outside, exited) is told with its signal or status, and why it
      // ended before its first page, as it said: the cause the notice
      // shows for.
      if (reason_ == kProcessEnded && reaped.exited) {
        reason_ = pageProcessEnding(reaped.status);
        if (!framed_ && !why.empty()) reason_ += " before its first page: " + why;
        said_ = reason_;
      }
      said = said_;
    }
    // Every end, whoever ordered it, is said once, after the process's own
    // lines: its report comes before how it ended.
    sayEnd(pid_, said);
    std::lock_guard<std::mutex> lock(mutex_);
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
  std::shared_ptr<WebPageProcessLogReader> logReader_;  // its own thread holds it too
  // Guarded by mutex_.
  WebPageOutgoingFrames out_;
  WebPageChannelRules rules_;
  std::optional<std::uint32_t> awaited_;
  std::optional<WebPageFrame> reply_;
  std::deque<WebPageFrame> callsWhileAwaited_;
  // The page's calls handed on to the main queue and not served yet, by
  // their number.
  std::deque<std::pair<std::uint64_t, WebPageFrame>> unservedCalls_;
  std::uint64_t nextCall_ = 0;
  bool ended_ = false;
  bool stopping_ = false;
  bool announced_ = false;
  bool framed_ = false;  // a frame came from the process
  bool reaped_ = false;
  std::function<void()> gone_;
  std::string reason_;
  std::string said_;  // what the app's log says of the end
  // The reading thread's own.
  WebPageFrameReader frames_{WebPageWireLimits::kMostFrameFromPageBytes};
  WebPageProcessWatch watch_;               // checked by the reading thread
  std::optional<WebPageProcessTree> tree_;  // the reading thread's, once started
  std::atomic<int> processId_{0};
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
