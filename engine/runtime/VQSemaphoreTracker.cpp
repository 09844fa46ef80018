#include "engine/runtime/VQSemaphoreTracker.h"

#include "platform/foundation/Clock.h"

namespace velquo {

namespace {
constexpr double kMillisecondsPerSecond = 1000.0;
}  // namespace

VQSemaphoreTracker::VQSemaphore::~VQSemaphore() { cancel(); }

int VQSemaphoreTracker::VQSemaphore::wait(long timeoutMs) {
  int ignored = 0;
  return wait(ignored, timeoutMs);
}

int VQSemaphoreTracker::VQSemaphore::wait(int& result, long timeoutMs) {
  std::unique_lock lock(mutex_);
  // A notify or cancel that came before the wait began is kept, not
  // overwritten; a second waiter on a slot already waited on just joins.
  if (status_ == kCreated) status_ = kTimedOut;
  // The predicate also guards against wake-ups that no request caused.
  auto woken = [this] { return status_ != kTimedOut; };
  if (timeoutMs > 0) {
    // The limit is read off the process clock, so tests move it instead of
    // waiting for it.
    foundation::Clock::waitFor(lock, condition_, static_cast<double>(timeoutMs) / kMillisecondsPerSecond, woken);
  } else {
    condition_.wait(lock, woken);
  }
  result = result_;
  return status_;
}

void VQSemaphoreTracker::VQSemaphore::cancel() { wake(kCancelled); }

void VQSemaphoreTracker::VQSemaphore::wake(int status, const int* result) {
  {
    std::lock_guard lock(mutex_);
    // A notification is the answer the wait is for: a cancellation that
    // follows it (a disconnect right after an acknowledgement) does not
    // replace it.
    if (status_ == kNotified) return;
    status_ = status;
    if (result != nullptr) result_ = *result;
  }
  condition_.notify_all();
}

bool VQSemaphoreTracker::VQSemaphore::rearm(int& result) {
  std::lock_guard lock(mutex_);
  if (status_ == kNotified) {
    result = result_;
    return true;
  }
  status_ = kCreated;
  return false;
}

int VQSemaphoreTracker::VQSemaphore::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

VQSemaphoreTracker::~VQSemaphoreTracker() { cancelAll(); }

std::shared_ptr<VQSemaphoreTracker::VQSemaphore> VQSemaphoreTracker::slotFor(const std::string& identifier) {
  std::lock_guard lock(table_.mutex);
  auto& slot = table_.items[identifier];
  if (!slot) slot = std::make_shared<VQSemaphore>();
  return slot;
}

void VQSemaphoreTracker::registerWait(const std::string& identifier) { slotFor(identifier); }

void VQSemaphoreTracker::unregisterWait(const std::string& identifier) {
  std::lock_guard lock(table_.mutex);
  table_.items.erase(identifier);
}

bool VQSemaphoreTracker::unregisterWait(const std::string& identifier, int& result) {
  // Under the table's lock, as every wake is: no notify reaches the slot
  // between the look and the removal.
  std::lock_guard lock(table_.mutex);
  auto it = table_.items.find(identifier);
  if (it == table_.items.end()) return false;
  const bool notified = it->second->rearm(result);
  table_.items.erase(it);
  return notified;
}

int VQSemaphoreTracker::wait(const std::string& identifier, long timeoutMs) {
  int ignored = 0;
  return wait(identifier, ignored, timeoutMs);
}

int VQSemaphoreTracker::wait(const std::string& identifier, int& result, long timeoutMs) {
  std::shared_ptr<VQSemaphore> slot = slotFor(identifier);
  int status = slot->wait(result, timeoutMs);
  std::lock_guard lock(table_.mutex);
  // Only this wait's own slot leaves the table: a slot registered anew under
  // the same identifier meanwhile belongs to another wait.
  auto it = table_.items.find(identifier);
  if (it != table_.items.end() && it->second == slot) table_.items.erase(it);
  return status;
}

int VQSemaphoreTracker::waitKeepingSlot(const std::string& identifier, int& result, long timeoutMs) {
  return slotFor(identifier)->wait(result, timeoutMs);
}

bool VQSemaphoreTracker::rearm(const std::string& identifier, int& result) {
  return slotFor(identifier)->rearm(result);
}

bool VQSemaphoreTracker::isWaiting(const std::string& identifier) const {
  std::lock_guard lock(table_.mutex);
  return table_.items.count(identifier) != 0;
}

bool VQSemaphoreTracker::notify(const std::string& identifier) { return wakeOne(identifier, kNotified, nullptr); }

bool VQSemaphoreTracker::notify(const std::string& identifier, int result) {
  return wakeOne(identifier, kNotified, &result);
}

bool VQSemaphoreTracker::cancel(const std::string& identifier, int result) {
  return wakeOne(identifier, kCancelled, &result);
}

unsigned VQSemaphoreTracker::waitingCount() const {
  std::lock_guard lock(table_.mutex);
  return static_cast<unsigned>(table_.items.size());
}

void VQSemaphoreTracker::cancelAll() { wakeAll(nullptr); }

void VQSemaphoreTracker::cancelAll(int result) { wakeAll(&result); }

bool VQSemaphoreTracker::wakeOne(const std::string& identifier, int status, const int* result) {
  std::lock_guard lock(table_.mutex);
  auto it = table_.items.find(identifier);
  if (it == table_.items.end()) return false;
  it->second->wake(status, result);
  return true;
}

void VQSemaphoreTracker::wakeAll(const int* result) {
  std::lock_guard lock(table_.mutex);
  for (auto& entry : table_.items) entry.second->wake(kCancelled, result);
}

}  // namespace velquo
