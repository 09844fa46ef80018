#pragma once
// HotPatchClient: a simulation of the script hot-patch client. It records
// each start (with the application key) and each request to synchronise, in
// order. It downloads nothing and runs no code: patching the app with
// downloaded scripts is not something this system does.
//
// Thread safety: every member may be called from any thread.

#include <mutex>
#include <string>
#include <vector>

namespace services {

class HotPatchClient {
 public:
  static constexpr const char* kSyncCall = "sync";

  void startWithAppKey(const std::string& appKey);
  void sync();

  // "start <key>" and kSyncCall entries, in the order made.
  std::vector<std::string> calls() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace services
