#pragma once
// Network reachability: which kind of network the device can reach the
// internet through. A source reports the current kind; `Reachability` keeps the
// last report and tells its listener of every change.
//
// Sources: `RouteReachabilitySource` follows the machine's default route;
// `ManualReachabilitySource` is set by hand (tests, the demo).
//
// Thread safety: all members may be called from any thread; listeners are
// called on the source's thread.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace net {

// The integer values are the app's network-type numbers.
enum class NetworkType { None = 0, Cellular = 1, WiFi = 2 };

class ReachabilitySource {
 public:
  using Report = std::function<void(NetworkType)>;
  virtual ~ReachabilitySource() = default;
  // Starts reporting: the current kind soon after, then each change.
  virtual void start(Report report) = 0;
  virtual void stop() = 0;
};

class Reachability {
 public:
  using Listener = std::function<void(NetworkType)>;

  explicit Reachability(std::shared_ptr<ReachabilitySource> source);
  ~Reachability();
  Reachability(const Reachability&) = delete;
  Reachability& operator=(const Reachability&) = delete;

  // Starts the monitor; the listener hears every change of kind.
  void start(Listener listener);
  // NetworkType::None until the source's first report.
  NetworkType current() const { return current_.load(); }

 private:
  void report(NetworkType type);

  std::shared_ptr<ReachabilitySource> source_;
  std::atomic<NetworkType> current_{NetworkType::None};
  std::atomic<bool> reported_{false};
  std::mutex listenerMutex_;
  Listener listener_;
};

// Set by hand; `set` reports at once on the caller's thread.
class ManualReachabilitySource final : public ReachabilitySource {
 public:
  void start(Report report) override;
  void stop() override;
  void set(NetworkType type);

 private:
  std::mutex mutex_;
  Report report_;
  NetworkType type_ = NetworkType::None;
  bool hasType_ = false;
};

// Polls the kernel's routing table: a default route through an interface whose
// name marks a mobile modem counts as cellular, any other as Wi-Fi, none as
// unreachable.
class RouteReachabilitySource final : public ReachabilitySource {
 public:
  static constexpr double kPollIntervalSeconds = 2.0;

  explicit RouteReachabilitySource(std::string routeTablePath = "/proc/net/route");
  ~RouteReachabilitySource() override;
  void start(Report report) override;
  void stop() override;

  // The kind the given routing-table text shows.
  static NetworkType typeFromRouteTable(const std::string& table);

 private:
  void poll(Report report);

  std::string routeTablePath_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace net
