#pragma once
// Named waits. A thread waits under a text identifier until another thread
// wakes it by that identifier (optionally handing over an integer result),
// cancels it, or the time limit passes. The wait answers how it ended:
//   0 woken by notify, 1 timed out, 2 cancelled.
// A limit of 0 or less means no limit.
//
// An answer may arrive before the waiting thread has begun to sleep. It is
// never lost once the identifier is in the table: a caller that sends a
// request and then waits for its answer calls registerWait before sending;
// a notify or cancel that reaches a registered identifier is kept until the
// wait starts, which then returns at once. A plain wait registers the
// identifier itself, so an answer that comes before that finds nothing.
// A notification is final: a cancel that reaches the slot after it does not
// overwrite its status or result; a notify after a cancel does.
//
// A caller that waits for one answer several times (a wait ended by a
// connection notice, then a wait again for the same answer) keeps its slot:
// waitKeepingSlot leaves it in the table, rearm readies it for the next
// wait, and unregisterWait removes it once the caller is done. An answer
// that arrives between two such waits is kept for the next.
//
// Thread safety: every operation may be called from any thread. The tracker
// must outlive every wait on it; destroying it cancels the remaining waits.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "engine/runtime/VQSTL.h"

namespace velquo {

class VQSemaphoreTracker {
 public:
  enum Status : int {
    kCreated = -1,
    kNotified = 0,
    kTimedOut = 1,
    kCancelled = 2,
  };

  // One wait slot. Status -1 until a wait begins; a notify or cancel that
  // comes first is kept and ends the next wait at once. Thread-safe.
  class VQSemaphore {
   public:
    VQSemaphore() = default;
    virtual ~VQSemaphore();
    VQSemaphore(const VQSemaphore&) = delete;
    VQSemaphore& operator=(const VQSemaphore&) = delete;

    int wait(long timeoutMs);
    int wait(int& result, long timeoutMs);
    // Status 2 and wake every sleeper.
    void cancel();
    // Sets the status (0 or 2) and, when given, the result; wakes sleepers.
    // Does nothing once the slot was notified.
    void wake(int status, const int* result = nullptr);
    // Back to status -1 unless notified; true (with the result) when it was.
    bool rearm(int& result);
    int status() const;

   private:
    mutable std::mutex mutex_;
    std::condition_variable condition_;
    int status_ = kCreated;
    int result_ = 0;
  };

  VQSemaphoreTracker() = default;
  virtual ~VQSemaphoreTracker();
  VQSemaphoreTracker(const VQSemaphoreTracker&) = delete;
  VQSemaphoreTracker& operator=(const VQSemaphoreTracker&) = delete;

  // Puts the identifier in the table ahead of the wait for it, so that an
  // answer arriving before wait() is entered is kept. Registering an
  // identifier that is present already changes nothing.
  void registerWait(const std::string& identifier);
  // Removes a registered identifier whose wait will not happen after all.
  void unregisterWait(const std::string& identifier);
  // Removes the identifier; true, with its result, when a notification had
  // reached its slot. A notify that comes later finds no slot, so the
  // caller learns of every answer either here or from notify's false.
  bool unregisterWait(const std::string& identifier, int& result);

  int wait(const std::string& identifier, long timeoutMs);
  // On return `result` holds the slot's result, whatever the status.
  int wait(const std::string& identifier, int& result, long timeoutMs);
  // As wait, but the slot stays in the table when the wait ends.
  int waitKeepingSlot(const std::string& identifier, int& result, long timeoutMs);
  // Readies the identifier's slot (registering it when absent) for its next
  // wait: a cancel or time-out that ended the last wait is forgotten. A
  // notification stays; then true is returned, with its result.
  bool rearm(const std::string& identifier, int& result);
  bool isWaiting(const std::string& identifier) const;
  // True when the identifier is present; status 0, result set, wake.
  bool notify(const std::string& identifier);
  bool notify(const std::string& identifier, int result);
  // As notify with a result, but status 2.
  bool cancel(const std::string& identifier, int result);
  unsigned waitingCount() const;
  // Status 2 for every entry (and the result, when given); wake.
  void cancelAll();
  void cancelAll(int result);

 private:
  std::shared_ptr<VQSemaphore> slotFor(const std::string& identifier);
  bool wakeOne(const std::string& identifier, int status, const int* result);
  void wakeAll(const int* result);

  VQMap<std::string, std::shared_ptr<VQSemaphore>> table_;
};

}  // namespace velquo
