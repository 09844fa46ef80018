#pragma once
// DelegateChannel: how the player and the publishing session call their
// delegate: on the delegate's queue (the main queue unless another is
// given), holding it weakly, reading it when the call runs. A call still
// queued when the delegate is cleared or the channel closed is dropped;
// clearing or closing on the delegate queue's thread (or while that thread
// waits for the closer) guarantees that no call starts later.
//
// Thread safety: every member may be called from any thread.

#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/DispatchQueue.h"

namespace av {

template <typename Delegate>
class DelegateChannel {
 public:
  void set(std::weak_ptr<Delegate> delegate, std::shared_ptr<foundation::DispatchQueue> queue) {
    std::lock_guard lock(state_->mutex);
    state_->delegate = std::move(delegate);
    state_->queue = queue ? std::move(queue) : foundation::DispatchQueue::main();
  }

  void post(std::function<void(Delegate&)> call) {
    std::shared_ptr<foundation::DispatchQueue> queue;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->open) return;
      queue = state_->queue ? state_->queue : foundation::DispatchQueue::main();
    }
    queue->async([state = state_, call = std::move(call)] {
      std::shared_ptr<Delegate> delegate;
      {
        std::lock_guard lock(state->mutex);
        if (state->open) delegate = state->delegate.lock();
      }
      if (delegate) call(*delegate);
    });
  }

  // Drops the delegate and every call not yet started, for good.
  void close() {
    std::lock_guard lock(state_->mutex);
    state_->open = false;
    state_->delegate.reset();
  }

 private:
  struct State {
    std::mutex mutex;
    std::weak_ptr<Delegate> delegate;
    std::shared_ptr<foundation::DispatchQueue> queue;
    bool open = true;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace av
