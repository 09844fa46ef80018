/*
 * Relays TCP connections through queues that can be slowed, delayed, stalled or cut. acceptLoop()
 * pairs each client with an upstream connection in a Link, whose readers queue pieces stamped with
 * their arrival and whose writers send them when the settings allow. One mutex and condition
 * variable in Settings guard the settings and the queues of all links, so any change wakes every
 * waiter. linksMutex_ guards the list of links and, where both are held, is taken before the
 * settings mutex.
 */
#include "tests/peers/rtmp/ThrottleProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <string>

namespace peers {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Casts to the clock's own ticks, because a sum with a fractional duration could not be stored in
// a SteadyClock::time_point.
SteadyClock::duration seconds(double count) {
  return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(count));
}

void setBufferSizes(int fd) {
  // The kernel doubles what is asked, for its own bookkeeping.
  int size = ThrottleProxy::kSocketBufferBytes / 2;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

int connectUpstream(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Set before connecting, since TCP settles its window scaling during the handshake.
  setBufferSizes(fd);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a closed
// peer into an error instead of a SIGPIPE that would end the process.
bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// What every link reads before it forwards a piece; changes wake the links.
struct ThrottleProxy::Settings {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t bytesPerSecond = 0;
  double delaySeconds = 0;
  bool stalled = false;
  // A link remembers the value it was created under and is over as soon as this differs, so one
  // increment ends all existing links.
  unsigned cutGeneration = 0;
  // Bytes read from clients so far, every connection together.
  std::uint64_t readFromClients = 0;
};

// One accepted connection and its upstream twin, with a reader and a writer
// thread per direction.
class ThrottleProxy::Link {
 public:
  // Takes ownership of both descriptors. Direction 0 runs from client to upstream, direction 1
  // back.
  Link(int clientFd, int upstreamFd, std::shared_ptr<Settings> settings)
      : settings_(std::move(settings)), fds_{clientFd, upstreamFd} {
    std::lock_guard lock(settings_->mutex);
    cutGeneration_ = settings_->cutGeneration;
    for (int from = 0; from < 2; ++from) {
      threads_.emplace_back([this, from] { readLoop(from); });
      threads_.emplace_back([this, from] { writeLoop(from); });
    }
  }

  // The descriptors are closed only after the joins: a number freed earlier could be reused for
  // another socket while a thread still reads or writes it.
  ~Link() {
    close();
    for (auto& thread : threads_) thread.join();
    ::close(fds_[0]);
    ::close(fds_[1]);
  }

  // Wakes every thread of the link; they leave.
  void close() {
    {
      // Set under the mutex so that a thread about to sleep cannot miss the change. Callers must
      // not hold the mutex already, as it is not recursive.
      std::lock_guard lock(settings_->mutex);
      closed_ = true;
    }
    ::shutdown(fds_[0], SHUT_RDWR);
    ::shutdown(fds_[1], SHUT_RDWR);
    settings_->changed.notify_all();
  }

  bool isClosed() {
    std::lock_guard lock(settings_->mutex);
    return closed_;
  }

 private:
  struct Piece {
    SteadyClock::time_point arrival;
    std::string bytes;
  };

  // Caller holds the settings mutex.
  bool isOver() const { return closed_ || cutGeneration_ != settings_->cutGeneration; }

  void readLoop(int from) {
    char buffer[kChunkBytes];
    while (true) {
      ssize_t n = ::recv(fds_[from], buffer, sizeof buffer, 0);
      // The end of either side ends the whole link, both directions, and pieces still queued are
      // dropped.
      if (n <= 0) break;
      std::unique_lock lock(settings_->mutex);
      // The chunk is already read when this waits, so a queue can pass its limit by almost one
      // chunk: 65535 + 4096 = 69631 bytes at most. While it waits nothing is received, the kernel
      // buffers fill and TCP holds the sender back.
      settings_->changed.wait(lock, [&] { return isOver() || queuedBytes_[from] < kQueueLimitBytes; });
      if (isOver()) return;
      queues_[from].push_back({SteadyClock::now(), std::string(buffer, static_cast<std::size_t>(n))});
      queuedBytes_[from] += static_cast<std::size_t>(n);
      // Counts bytes as they are queued, not when they are forwarded, so the total can grow during
      // a stall.
      if (from == 0) settings_->readFromClients += static_cast<std::size_t>(n);
      settings_->changed.notify_all();
    }
    close();
  }

  void writeLoop(int from) {
    int to = 1 - from;
    // When the next piece of a limited link may go. Each piece moves it on
    // by the time its bytes take at the limit, so a late wake-up is made up
    // while bytes keep waiting; none while the link is idle or unlimited,
    // and the schedule starts again from now.
    std::optional<SteadyClock::time_point> next;
    while (true) {
      std::string piece;
      {
        std::unique_lock lock(settings_->mutex);
        // Wait for a piece whose delay is over while the link is not stalled.
        while (true) {
          if (isOver()) {
            lock.unlock();
            close();
            return;
          }
          if (settings_->stalled || queues_[from].empty()) {
            settings_->changed.wait(lock);
            next.reset();
            continue;
          }
          // Worked out again after each wake, so a changed delay also applies to pieces already
          // queued. A piece that arrived at 10.0 s with a delay of 0.2 s is due at 10.2 s.
          auto due = queues_[from].front().arrival + seconds(settings_->delaySeconds);
          if (SteadyClock::now() < due) {
            settings_->changed.wait_until(lock, due);
            next.reset();
            continue;
          }
          break;
        }
        Piece& front = queues_[from].front();
        std::size_t take = front.bytes.size();
        std::size_t rate = settings_->bytesPerSecond;
        if (rate > 0) {
          // At 20000 bytes per second a piece is at most 1000 bytes. Below 20 the division gives
          // 0, and the minimum of 1 byte keeps the link moving.
          take = std::min(take, std::max<std::size_t>(1, rate / kChunksPerSecond));
          auto now = SteadyClock::now();
          // At that rate 1000 bytes take 50 ms. If the piece was planned for 5.00 s and the thread
          // woke at 5.02, the next goes at 5.05, so the lateness is made up. Had it woken at 6.00,
          // the start would be 5.50, which bounds the burst.
          auto start = next ? std::max(*next, now - seconds(kCatchUpSeconds)) : now;
          next = start + seconds(static_cast<double>(take) / static_cast<double>(rate));
        } else {
          next.reset();
        }
        piece = front.bytes.substr(0, take);
        front.bytes.erase(0, take);
        // A partly sent piece stays in front with its old arrival time, so the delay is not
        // charged again for the rest.
        if (front.bytes.empty()) queues_[from].pop_front();
        queuedBytes_[from] -= take;
        settings_->changed.notify_all();
      }
      // Sent without the mutex, because send() can block and would hold up every other link.
      if (!writeAll(fds_[to], piece.data(), piece.size())) break;
      if (next) {
        std::unique_lock lock(settings_->mutex);
        // The predicate lets only the end of the link cut this wait short; queue traffic and new
        // settings wake it without letting the next piece go early.
        settings_->changed.wait_until(lock, *next, [&] { return isOver(); });
      }
    }
    close();
  }

  std::shared_ptr<Settings> settings_;
  int fds_[2];
  unsigned cutGeneration_ = 0;
  bool closed_ = false;
  std::deque<Piece> queues_[2];
  std::size_t queuedBytes_[2] = {0, 0};
  std::vector<std::thread> threads_;
};

ThrottleProxy::ThrottleProxy(int upstreamPort)
    : upstreamPort_(upstreamPort), settings_(std::make_shared<Settings>()) {}

ThrottleProxy::~ThrottleProxy() { stop(); }

bool ThrottleProxy::start() {
  if (listenFd_ >= 0) return true;
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0 || ::pipe2(wakePipe_, O_CLOEXEC) != 0) {
    stop();
    return false;
  }
  // Accepted sockets inherit these sizes from the listening one, so the client side needs no call
  // of its own.
  setBufferSizes(listenFd_);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port was left at 0, so the kernel picks a free one and getsockname() writes it back into
  // the address.
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, SOMAXCONN) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    stop();
    return false;
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
  return true;
}

// The acceptor is joined first so that no link can be added after the list is cleared, and its
// descriptors are closed only once it has left poll(). Descriptors return to -1, so start() can be
// called again and a second stop() finds nothing to do.
void ThrottleProxy::stop() {
  if (acceptor_.joinable()) {
    char wake = 1;
    [[maybe_unused]] ssize_t written = ::write(wakePipe_[1], &wake, 1);
    acceptor_.join();
  }
  {
    std::lock_guard lock(linksMutex_);
    links_.clear();
  }
  for (int* fd : {&listenFd_, &wakePipe_[0], &wakePipe_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void ThrottleProxy::acceptLoop() {
  while (true) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    int upstream = connectUpstream(upstreamPort_);
    if (upstream < 0) {
      ::close(client);
      continue;
    }
    // Counts only clients whose upstream connection succeeded; the others were closed above.
    accepted_.fetch_add(1);
    reapClosedLinks();
    std::lock_guard lock(linksMutex_);
    links_.push_back(std::make_unique<Link>(client, upstream, settings_));
  }
}

void ThrottleProxy::reapClosedLinks() {
  // Declared outside the locked block so that the finished links are destroyed, and their threads
  // joined, after linksMutex_ is released.
  std::vector<std::unique_ptr<Link>> closed;
  {
    std::lock_guard lock(linksMutex_);
    auto split = std::stable_partition(links_.begin(), links_.end(), [](auto& link) { return !link->isClosed(); });
    std::move(split, links_.end(), std::back_inserter(closed));
    links_.erase(split, links_.end());
  }
}

void ThrottleProxy::setBytesPerSecond(std::size_t bytesPerSecond) {
  std::lock_guard lock(settings_->mutex);
  settings_->bytesPerSecond = bytesPerSecond;
  settings_->changed.notify_all();
}

void ThrottleProxy::setDelaySeconds(double seconds) {
  std::lock_guard lock(settings_->mutex);
  settings_->delaySeconds = seconds;
  settings_->changed.notify_all();
}

void ThrottleProxy::setStalled(bool stalled) {
  std::lock_guard lock(settings_->mutex);
  settings_->stalled = stalled;
  settings_->changed.notify_all();
}

// The total runs from the proxy's creation and is not reset, so a target already reached returns
// true at once.
bool ThrottleProxy::waitUntilReadFromClients(std::uint64_t bytes, double seconds) {
  std::unique_lock lock(settings_->mutex);
  return settings_->changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                     [&] { return settings_->readFromClients >= bytes; });
}

void ThrottleProxy::cut() {
  {
    // Raised first so that all links stop together instead of one after another as they are
    // joined. A link made after this takes the new number, but is still closed if it joins the
    // list before the swap.
    std::lock_guard lock(settings_->mutex);
    ++settings_->cutGeneration;
  }
  settings_->changed.notify_all();
  std::vector<std::unique_ptr<Link>> cut;
  {
    std::lock_guard lock(linksMutex_);
    cut.swap(links_);
  }
  // Destroying a link joins its threads and closes its sockets.
  cut.clear();
}

}  // namespace peers
