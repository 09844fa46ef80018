/*
 * Keeps a mutex-guarded list of observers and hands a posted notification to those whose name and
 * sender filters let it through. A post copies the matching entries under the lock and calls their
 * blocks after letting it go, directly or through the entry's queue. Since a removal can come
 * between the two, an entry carries a flag that removal sets and deliver() checks just before the
 * call.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/SingleInstances.h"

namespace foundation {

NotificationCenter& NotificationCenter::defaultCenter() {
  static auto* center = new NotificationCenter();  // lives for the whole process
  SingleInstances::use(SingleInstances::Layer::Foundation, [] { center->removeAllObservers(); });
  return *center;
}

std::shared_ptr<NotificationCenter::ObserverToken> NotificationCenter::addObserverForName(
    const std::string& name, const void* sender, std::shared_ptr<DispatchQueue> queue, Block block) {
  // An empty std::function throws when called, so a block that does nothing stands in and the
  // caller still gets a token.
  if (!block) block = [](const Notification&) {};
  auto entry = std::make_shared<Entry>();
  entry->name = name;
  entry->sender = sender;
  entry->queue = std::move(queue);
  entry->block = std::move(block);
  entry->token = std::make_shared<ObserverToken>();
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back(entry);
  return entry->token;
}

void NotificationCenter::addObserver(const std::shared_ptr<void>& owner, const std::string& name, Block block,
                                     const void* sender, std::shared_ptr<DispatchQueue> queue) {
  if (!owner || !block) return;
  auto entry = std::make_shared<Entry>();
  entry->name = name;
  entry->sender = sender;
  entry->queue = std::move(queue);
  entry->block = std::move(block);
  entry->token = std::make_shared<ObserverToken>();
  entry->owner = owner;
  // The plain address still identifies the owner once the object has gone, and a null one marks an
  // observer held by token. It is compared, never dereferenced.
  entry->ownerId = owner.get();
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back(entry);
}

void NotificationCenter::removeWhere(const std::function<bool(const Entry&)>& match) {
  std::vector<std::shared_ptr<Entry>> removed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // `match` runs under the mutex, which is not recursive, so it must not call back into the
    // center. The stable partition keeps the remaining observers in the order they were added,
    // which is the order posts visit them.
    auto keep = std::stable_partition(entries_.begin(), entries_.end(),
                                      [&](const std::shared_ptr<Entry>& e) { return !match(*e); });
    removed.assign(std::make_move_iterator(keep), std::make_move_iterator(entries_.end()));
    entries_.erase(keep, entries_.end());
  }
  // Flag them so snapshots taken by posts in flight skip them too; the
  // blocks are destroyed outside the lock.
  for (auto& e : removed) e->token->removed_.store(true);
}

void NotificationCenter::removeObserver(const std::shared_ptr<ObserverToken>& token) {
  if (!token) return;
  removeWhere([&](const Entry& e) { return e.token == token; });
}

void NotificationCenter::removeObserver(const void* owner) {
  if (!owner) return;
  removeWhere([&](const Entry& e) { return e.ownerId == owner; });
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
  if (!owner) return;
  removeWhere([&](const Entry& e) { return e.ownerId == owner && e.name == name; });
}

void NotificationCenter::removeAllObservers() {
  removeWhere([](const Entry&) { return true; });
}

void NotificationCenter::deliver(const std::shared_ptr<Entry>& entry, const Notification& notification) {
  if (entry->token->isRemoved()) return;
  // An owner is held for the duration of the call so it cannot die mid-call.
  std::shared_ptr<void> owner;
  if (entry->ownerId && !(owner = entry->owner.lock())) return;
  entry->block(notification);
}

void NotificationCenter::postNotification(const Notification& notification) {
  std::vector<std::shared_ptr<Entry>> matching;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Observers whose owner has gone are pruned here.
    std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) {
      bool gone = e->ownerId && e->owner.expired();
      if (gone) e->token->removed_.store(true);
      return gone;
    });
    for (const auto& e : entries_) {
      if (!e->name.empty() && e->name != notification.name) continue;
      // An observer that asked for one sender misses posts that give none, as their null sender
      // does not match.
      if (e->sender && e->sender != notification.sender) continue;
      matching.push_back(e);
    }
  }
  // The lock is released by now, so a block may add or remove observers or post again; an observer
  // added from here on is not in this snapshot and misses this notification.
  for (const auto& e : matching) {
    if (e->queue) {
      // The entry and a copy of the notification travel with the work, since it may run after this
      // call has returned; deliver() tests for removal at that time.
      e->queue->async([e, notification] { deliver(e, notification); });
    } else {
      deliver(e, notification);
    }
  }
}

void NotificationCenter::postNotificationName(const std::string& name, Value object, Value userInfo,
                                              const void* sender) {
  Notification n;
  n.name = name;
  n.object = std::move(object);
  n.userInfo = std::move(userInfo);
  n.sender = sender;
  postNotification(n);
}

}  // namespace foundation
