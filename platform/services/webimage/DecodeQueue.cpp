/*
 * Runs posted work on a fixed set of threads: async appends to a deque under the mutex, and each
 * worker takes from its front in workLoop. stopping_, guarded by the same mutex, ends the loops
 * and turns later work away.
 */
#include "platform/services/webimage/DecodeQueue.h"

#include "platform/foundation/ThreadName.h"

namespace services {

DecodeQueue::DecodeQueue(const std::string& threadName, std::size_t workers) {
  threads_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    threads_.emplace_back([this, threadName] {
      foundation::nameCurrentThread(threadName);
      workLoop();
    });
  }
}

DecodeQueue::~DecodeQueue() {
  // Swapped out under the lock but destroyed after the joins, so the captures of unstarted work
  // are freed with the mutex released.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    dropped.swap(work_);
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void DecodeQueue::async(std::function<void()> work) {
  if (!work) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    work_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void DecodeQueue::workLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !work_.empty(); });
    if (stopping_) return;
    std::function<void()> work = std::move(work_.front());
    work_.pop_front();
    lock.unlock();
    work();
    work = nullptr;  // its captures go before the lock is taken again
    lock.lock();
  }
}

}  // namespace services
