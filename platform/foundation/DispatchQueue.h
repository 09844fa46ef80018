#pragma once
// DispatchQueue: where work runs.
// - main(): work runs on the main thread, drained by RunLoop::main().
// - createSerial(label): one item at a time, in the order posted.
// - global(): the concurrent background queue. Its pool adds a worker
//   whenever work is waiting and every worker is busy (up to
//   kMaxGlobalWorkers), so long blocking calls cannot starve it; idle workers
//   leave after kGlobalWorkerIdleSeconds.
// asyncAfter() waits on the shared Clock through the main run loop, so in
// tests delayed work fires when virtual time is advanced (and in the app
// only while the main run loop runs). Empty work is ignored.
//
// Thread safety: every member may be called from any thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Tunables.h"

namespace foundation {

using OnceToken = std::once_flag;

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
 public:
  virtual ~DispatchQueue() = default;

  static std::shared_ptr<DispatchQueue> main();
  static std::shared_ptr<DispatchQueue> global();
  static std::shared_ptr<DispatchQueue> createSerial(std::string label);
  // Runs `work` exactly once per token, process-wide; concurrent callers
  // wait until it has run.
  static void once(OnceToken& token, const std::function<void()>& work);
  // The queue running the calling code, or nullptr on a thread no queue owns.
  static DispatchQueue* current();
  // Waits until no work sent to the global queue waits or runs, for at most
  // `seconds` of steady time; false when some is still there. The app never
  // waits so: a test ends with it, so no work the test started still uses
  // the single instances the test environment resets.
  static bool waitUntilGlobalIdleForTesting(double seconds);

  virtual void async(std::function<void()> work) = 0;
  // Runs `work` on this queue after `seconds` of clock time.
  void asyncAfter(double seconds, std::function<void()> work);
  // Runs `work` on this queue and waits for it. Called from code already
  // running on this queue (or on the main thread for the main queue) it runs
  // inline instead of deadlocking.
  void sync(const std::function<void()>& work);

  const std::string& label() const { return label_; }

 protected:
  explicit DispatchQueue(std::string label) : label_(std::move(label)) {}
  // True when the calling code already runs on this queue.
  virtual bool isCurrent() const;

 private:
  const std::string label_;
};

}  // namespace foundation
