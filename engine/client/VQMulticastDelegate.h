#pragma once
// VQMulticastDelegate<Delegate>: the fan-out behind every delegate list of
// the interface. Each registration pairs a weakly held delegate with the
// dispatch queue it wants its calls on. invoke() posts one asynchronous call
// per live registration to that registration's queue, in registration order,
// and returns at once; the posted call holds the delegate and the event's
// arguments until it has run. A delegate destroyed before its call runs is
// not called. Registrations whose delegate is gone are pruned at the next
// event.
//
// Thread safety: every member may be called from any thread, also from inside
// a delegate call (the lock is never held while a delegate runs).

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/DispatchQueue.h"

namespace vqsdk {

template <typename Delegate>
class VQMulticastDelegate {
 public:
  using Call = std::function<void(Delegate&)>;

  VQMulticastDelegate() = default;
  ~VQMulticastDelegate() { removeAllDelegates(); }
  VQMulticastDelegate(const VQMulticastDelegate&) = delete;
  VQMulticastDelegate& operator=(const VQMulticastDelegate&) = delete;

  // Appends a registration; a null delegate or queue is ignored. The same
  // delegate may be registered several times and is then called as often.
  void addDelegate(const std::shared_ptr<Delegate>& delegate, std::shared_ptr<foundation::DispatchQueue> queue) {
    if (!delegate || !queue) return;
    std::lock_guard lock(mutex_);
    nodes_.push_back(Node{delegate, delegate.get(), std::move(queue)});
  }

  // Removes every registration of that very delegate (with a queue: only
  // those made with that very queue).
  void removeDelegate(const Delegate* delegate, const foundation::DispatchQueue* queue = nullptr) {
    if (delegate == nullptr) return;
    std::lock_guard lock(mutex_);
    std::erase_if(nodes_, [&](const Node& node) {
      return node.identity == delegate && (queue == nullptr || node.queue.get() == queue);
    });
  }

  void removeAllDelegates() {
    std::lock_guard lock(mutex_);
    nodes_.clear();
  }

  // Registrations, dead ones included until the next event prunes them.
  size_t count() const {
    std::lock_guard lock(mutex_);
    return nodes_.size();
  }

  // Posts `call` to every live delegate on its queue.
  void invoke(const Call& call) {
    std::lock_guard lock(mutex_);
    bool sawDead = false;
    for (const Node& node : nodes_) {
      std::shared_ptr<Delegate> delegate = node.delegate.lock();
      if (!delegate) {
        sawDead = true;
        continue;
      }
      // The task keeps the delegate only weakly: one destroyed while the
      // call waits in its queue is simply not called.
      std::weak_ptr<Delegate> weak = delegate;
      delegate.reset();
      node.queue->async([weak, call] {
        if (auto target = weak.lock()) call(*target);
      });
    }
    if (sawDead) std::erase_if(nodes_, [](const Node& node) { return node.delegate.expired(); });
  }

 private:
  struct Node {
    std::weak_ptr<Delegate> delegate;
    const Delegate* identity;  // for removal; never dereferenced
    std::shared_ptr<foundation::DispatchQueue> queue;
  };

  mutable std::mutex mutex_;
  std::vector<Node> nodes_;
};

}  // namespace vqsdk
