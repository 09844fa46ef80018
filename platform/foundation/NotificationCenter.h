#pragma once
// NotificationCenter: named notifications with an object and user info.
//
// Observers are held either by a token (removeObserver(token)) or by an owner
// held weakly (delivery stops once the owner is gone; removeObserver(owner)).
// An observer may filter on the sender's identity and may ask for delivery on
// a queue; otherwise it is called synchronously on the posting thread.
// Removing any observer, even during delivery, guarantees it is not called
// afterwards (a call already running on another thread finishes).
//
// Thread safety: every member may be called from any thread.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace foundation {

class DispatchQueue;

struct Notification {
  std::string name;
  Value object;              // e.g. a Bool for "userLoginStateChange"
  Value userInfo;            // a dictionary, or null
  const void* sender = nullptr;  // identity of the poster, if it gave one
};

class NotificationCenter {
 public:
  using Block = std::function<void(const Notification&)>;

  // Handle of a block observer; pass it to removeObserver.
  class ObserverToken {
   public:
    bool isRemoved() const { return removed_.load(); }

   private:
    friend class NotificationCenter;
    std::atomic<bool> removed_{false};
  };

  static NotificationCenter& defaultCenter();

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // Observes `name` (empty: every name) from `sender` (nullptr: any sender).
  std::shared_ptr<ObserverToken> addObserverForName(const std::string& name, const void* sender,
                                                    std::shared_ptr<DispatchQueue> queue, Block block);
  // Observes on behalf of `owner`, which is held weakly.
  void addObserver(const std::shared_ptr<void>& owner, const std::string& name, Block block,
                   const void* sender = nullptr, std::shared_ptr<DispatchQueue> queue = nullptr);

  void removeObserver(const std::shared_ptr<ObserverToken>& token);
  // Removes every observation of `owner` (all names) or of one name.
  void removeObserver(const void* owner);
  void removeObserver(const void* owner, const std::string& name);
  // Removes every observer (a fresh environment).
  void removeAllObservers();

  void postNotification(const Notification& notification);
  void postNotificationName(const std::string& name, Value object = Value(), Value userInfo = Value(),
                            const void* sender = nullptr);

 private:
  struct Entry {
    std::string name;
    const void* sender = nullptr;
    std::shared_ptr<DispatchQueue> queue;
    Block block;
    std::shared_ptr<ObserverToken> token;  // the removed flag lives here
    std::weak_ptr<void> owner;
    const void* ownerId = nullptr;
  };

  static void deliver(const std::shared_ptr<Entry>& entry, const Notification& notification);
  void removeWhere(const std::function<bool(const Entry&)>& match);

  std::mutex mutex_;
  std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace foundation
