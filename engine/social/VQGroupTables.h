#pragma once
// Tables by id of the groups and chat rooms a manager holds (any type with
// `privateData()`), shared by the group and chat-room managers:
// - a weak cache hands out one object per id while anyone still holds it;
// - an in-flight table holds the objects whose request is waiting, so a lost
//   connection can end those waits.
//
// Thread safety: every function locks the table's recursive mutex; any
// thread may call them. A request runs with the table unlocked.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/runtime/VQError.h"
#include "engine/runtime/VQSTL.h"
#include "engine/social/VQGroupRequests.h"

namespace velquo {

template <typename T>
using VQWeakTable = VQMap<std::string, std::weak_ptr<T>>;

template <typename T>
using VQStrongTable = VQMap<std::string, std::shared_ptr<T>>;

// The cached object of `id`, made (and cached) when none is alive.
template <typename T>
std::shared_ptr<T> cachedObject(VQWeakTable<T>& cache, const std::string& id) {
  std::lock_guard lock(cache.mutex);
  auto& items = cache.items;
  if (const auto it = items.find(id); it != items.end()) {
    if (auto object = it->second.lock()) return object;
    items.erase(it);
  }
  auto object = std::make_shared<T>(id);
  items.emplace(id, object);
  return object;
}

// Drops the entries whose object nobody holds any more.
template <typename T>
void eraseReleased(VQWeakTable<T>& cache) {
  std::lock_guard lock(cache.mutex);
  std::erase_if(cache.items, [](const auto& entry) { return entry.second.expired(); });
}

// Empties the cache and hands back what it held.
template <typename T>
std::map<std::string, std::weak_ptr<T>> takeAll(VQWeakTable<T>& cache) {
  std::map<std::string, std::weak_ptr<T>> taken;
  std::lock_guard lock(cache.mutex);
  taken.swap(cache.items);
  return taken;
}

// Ends the requests still waiting on each live object with `code`, never
// with success, and detaches its MUC.
template <typename T>
void releaseMUCs(const std::map<std::string, std::weak_ptr<T>>& objects, int code) {
  for (const auto& entry : objects) {
    if (auto object = entry.second.lock()) VQGroupRequests::of(object->privateData()).releaseMUC(code);
  }
}

// Runs `request` with `object` filed under `id` as in flight.
template <typename T>
int runInFlight(VQStrongTable<T>& inFlight, const std::string& id, const std::shared_ptr<T>& object,
                const std::function<int()>& request) {
  {
    std::lock_guard lock(inFlight.mutex);
    inFlight.items.emplace(id, object);
  }
  const int code = request();
  std::lock_guard lock(inFlight.mutex);
  inFlight.items.erase(id);
  return code;
}

// Ends the waits of the objects in flight with the lost connection's error,
// or "server not reachable" when it carries none: never with success.
template <typename T>
void cancelInFlightWaits(const VQStrongTable<T>& inFlight, const std::shared_ptr<VQError>& error) {
  const int cause = error && error->code != VQError::NO_ERROR ? error->code
                                                              : static_cast<int>(VQError::SERVER_NOT_REACHABLE);
  for (const auto& entry : inFlight.snapshot()) {
    VQGroupRequests::of(entry.second->privateData()).cancelWaits(cause);
  }
}

}  // namespace velquo
