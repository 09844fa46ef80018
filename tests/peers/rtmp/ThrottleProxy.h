#pragma once
// A TCP proxy on 127.0.0.1 that forwards every connection it accepts to one
// upstream port and can spoil the link the way a poor network does: a limit
// in bytes per second (each direction), an added delay, a stall (nothing
// moves until it is lifted) and a cut (every open connection is closed; new
// connections are still accepted). Its socket buffers and queues hold about
// what a home router's queue and the kernels along a real path hold, so a
// sender feels a limit only once those are full, as it would out there. A
// limit holds on a busy machine too: pieces go by a schedule, not by pauses.
//
// Thread safety: every public member may be called from any thread.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace peers {

class ThrottleProxy {
 public:
  // Bytes a direction holds before it stops reading from its sender.
  static constexpr std::size_t kQueueLimitBytes = 64 * 1024;
  // Kernel buffer size of the proxy's sockets, both sides.
  static constexpr int kSocketBufferBytes = 32 * 1024;
  // Largest piece forwarded at once, and the share of a second one piece of
  // a limited link may take (1/20: the limit is met within 50 ms).
  static constexpr std::size_t kChunkBytes = 4096;
  static constexpr std::size_t kChunksPerSecond = 20;
  // Longest a limited link makes up, while bytes wait, for time the machine
  // took to wake its writer (seconds): a loaded machine does not narrow the
  // link, and a long stall is not followed by a burst.
  static constexpr double kCatchUpSeconds = 0.5;

  explicit ThrottleProxy(int upstreamPort);
  ~ThrottleProxy();
  ThrottleProxy(const ThrottleProxy&) = delete;
  ThrottleProxy& operator=(const ThrottleProxy&) = delete;

  // Listens on a free 127.0.0.1 port; false when it cannot.
  bool start();
  void stop();
  int port() const { return port_; }

  // 0 lifts the limit.
  void setBytesPerSecond(std::size_t bytesPerSecond);
  void setDelaySeconds(double seconds);
  void setStalled(bool stalled);
  // Closes every open connection at once.
  void cut();
  // Connections accepted so far.
  int acceptedCount() const { return accepted_.load(); }
  // Waits until the proxy has read `bytes` from its clients in all; false
  // when `seconds` pass first.
  bool waitUntilReadFromClients(std::uint64_t bytes, double seconds);

 private:
  struct Settings;
  class Link;

  void acceptLoop();
  void reapClosedLinks();

  const int upstreamPort_;
  int listenFd_ = -1;
  int wakePipe_[2] = {-1, -1};
  int port_ = 0;
  std::thread acceptor_;
  std::shared_ptr<Settings> settings_;
  std::mutex linksMutex_;
  std::vector<std::unique_ptr<Link>> links_;
  std::atomic<int> accepted_{0};
};

}  // namespace peers
