#pragma once
// VQReachability: whether the internet can be reached, and over which kind of
// link, from a source of the platform layer (the default route, or a source
// set by hand). While its notifier is started, every change posts
// "VQNetworkReachabilityChangedNotification" on the main queue with this
// object as sender.
//
// Status: 0 not reachable, 1 cellular, 2 Wi-Fi or another direct link; 0
// until the source's first report.
//
// Thread safety: every member may be called from any thread.

#include <atomic>
#include <memory>
#include <string>

#include "platform/net/Reachability.h"

namespace vqsdk {

class VQReachability : public std::enable_shared_from_this<VQReachability> {
 public:
  enum NetworkStatus : int { NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };
  static constexpr const char* kInternetConnectionKey = "VQInternetConnection";

  // The internet connection as the given source reports it; the default
  // route when none is given.
  static std::shared_ptr<VQReachability> reachabilityForInternetConnection(
      std::shared_ptr<net::ReachabilitySource> source = nullptr);

  VQReachability(std::shared_ptr<net::ReachabilitySource> source, std::string key);
  ~VQReachability();
  VQReachability(const VQReachability&) = delete;
  VQReachability& operator=(const VQReachability&) = delete;

  // Starting twice leaves one notifier; answers true.
  bool startNotifier();
  void stopNotifier();
  bool isNotifying() const { return notifying_; }

  int currentReachabilityStatus() const;
  bool isReachable() const { return currentReachabilityStatus() != NotReachable; }
  bool isReachableViaWWAN() const { return currentReachabilityStatus() == ReachableViaWWAN; }
  bool isReachableViaWiFi() const { return currentReachabilityStatus() == ReachableViaWiFi; }
  const std::string& key() const { return key_; }

  static int networkStatusForType(net::NetworkType type);

 private:
  void changed();

  const std::string key_;
  std::atomic<bool> notifying_{false};
  // Whether this object still lives, read by change reports in flight.
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  std::unique_ptr<net::Reachability> monitor_;
};

}  // namespace vqsdk
