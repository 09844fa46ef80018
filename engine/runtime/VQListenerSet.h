#pragma once
// Registration and fan-out over a locked set of listener pointers, shared by
// the managers that report events to listeners they do not own.
//
// Contract: a listener is registered once (a second add is no second entry);
// a null listener is never registered. A fan-out walks a copy of the set, so
// a listener may add or remove listeners from inside its call; one removed
// meanwhile is skipped, one added meanwhile takes part from the next event on.
//
// Thread safety: every function locks the set's recursive mutex, held for
// the whole walk of a fan-out; any thread may call them.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/runtime/VQSTL.h"
#include "engine/runtime/VQTaskQueue.h"

namespace velquo {

template <typename Listener>
void addListenerTo(VQSet<Listener*>& listeners, Listener* listener) {
  if (!listener) return;
  std::lock_guard lock(listeners.mutex);
  listeners.items.insert(listener);
}

template <typename Listener>
void removeListenerFrom(VQSet<Listener*>& listeners, Listener* listener) {
  std::lock_guard lock(listeners.mutex);
  listeners.items.erase(listener);
}

template <typename Listener>
void clearListenersOf(VQSet<Listener*>& listeners) {
  std::lock_guard lock(listeners.mutex);
  listeners.items.clear();
}

// Calls `call` for each registered listener, on the calling thread.
template <typename Listener, typename Call>
void notifyListeners(VQSet<Listener*>& listeners, const Call& call) {
  std::lock_guard lock(listeners.mutex);
  const auto registered = listeners.items;
  for (auto* listener : registered) {
    if (listeners.items.count(listener) != 0) call(*listener);
  }
}

// A set that queued fan-outs share with its owner: the owner empties it when
// it goes, so a fan-out still queued then calls nobody instead of reading a
// set that is gone.
template <typename Listener>
using VQSharedListenerSet = std::shared_ptr<VQSet<Listener*>>;

// Queues one fan-out of `call` on `callbackThread`; the task keeps the set
// alive until it has run.
template <typename Listener>
void queueListenerCall(VQTaskQueue::VQTaskQueueThread& callbackThread,
                       const VQSharedListenerSet<Listener>& listeners, std::function<void(Listener&)> call) {
  callbackThread.addTask([listeners, call = std::move(call)] { notifyListeners(*listeners, call); });
}

// A manager's listeners whose calls run queued on one callback thread, in
// the order they are posted. The owner clears them when it goes (before its
// tables), so a call still queued then calls nobody.
template <typename Listener>
class VQQueuedListeners {
 public:
  explicit VQQueuedListeners(std::shared_ptr<VQTaskQueue::VQTaskQueueThread> callbackThread)
      : callbackThread_(std::move(callbackThread)) {}

  void add(Listener* listener) { addListenerTo(*listeners_, listener); }
  void remove(Listener* listener) { removeListenerFrom(*listeners_, listener); }
  void clear() { clearListenersOf(*listeners_); }
  void post(std::function<void(Listener&)> call) { queueListenerCall(*callbackThread_, listeners_, std::move(call)); }

 private:
  std::shared_ptr<VQTaskQueue::VQTaskQueueThread> callbackThread_;
  VQSharedListenerSet<Listener> listeners_ = std::make_shared<VQSet<Listener*>>();
};

}  // namespace velquo
