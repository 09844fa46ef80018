#include "platform/foundation/DispatchQueue.h"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <thread>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadName.h"

namespace foundation {

namespace {

thread_local DispatchQueue* tCurrentQueue = nullptr;

// Marks the queue whose work the calling thread runs, for current().
class CurrentQueueScope {
 public:
  explicit CurrentQueueScope(DispatchQueue* q) : previous_(tCurrentQueue) { tCurrentQueue = q; }
  ~CurrentQueueScope() { tCurrentQueue = previous_; }

 private:
  DispatchQueue* previous_;
};

// Worker threads of the global queue. A worker is added whenever more work
// waits than there are idle workers, so work behind long blocking calls still
// runs; workers idle for kGlobalWorkerIdleSeconds leave.
class WorkerPool {
 public:
  static WorkerPool& shared() {
    static WorkerPool* pool = new WorkerPool();  // lives for the whole process
    return *pool;
  }

  void submit(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
    if (tasks_.size() > idle_ && workers_ < kMaxGlobalWorkers) {
      ++workers_;
      std::thread([this] {
        nameCurrentThread("dispatch-worker");
        workLoop();
      }).detach();
    } else {
      wake_.notify_one();
    }
  }

 private:
  void workLoop() {
    const auto idleLimit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(kGlobalWorkerIdleSeconds));
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      if (tasks_.empty()) {
        ++idle_;
        bool gotWork = wake_.wait_for(lock, idleLimit, [this] { return !tasks_.empty(); });
        --idle_;
        if (!gotWork) {
          --workers_;
          return;
        }
      }
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      task = nullptr;  // release captures before taking the lock again
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::size_t idle_ = 0;
  std::size_t workers_ = 0;
};

class MainQueue final : public DispatchQueue {
 public:
  MainQueue() : DispatchQueue("main") {}
  void async(std::function<void()> work) override {
    if (!work) return;
    RunLoop::main().enqueue([this, work = std::move(work)] {
      CurrentQueueScope scope(this);
      work();
    });
  }

 protected:
  bool isCurrent() const override { return RunLoop::isMainThread(); }
};

// Counts the work it was sent until that work has run and its captures are
// gone, so a test can wait for all of it to end.
class GlobalQueue final : public DispatchQueue {
 public:
  GlobalQueue() : DispatchQueue("global") {}
  void async(std::function<void()> work) override {
    if (!work) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++outstanding_;
    }
    WorkerPool::shared().submit([this, work = std::move(work)]() mutable {
      {
        CurrentQueueScope scope(this);
        std::function<void()> running = std::move(work);
        running();
      }
      std::lock_guard<std::mutex> lock(mutex_);
      if (--outstanding_ == 0) idle_.notify_all();
    });
  }

  bool waitUntilIdle(double seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return outstanding_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t outstanding_ = 0;
};

// Runs its items one at a time on pool threads; a queue with work pending
// keeps itself alive until the work has run.
class SerialQueue final : public DispatchQueue {
 public:
  explicit SerialQueue(std::string label) : DispatchQueue(std::move(label)) {}

  void async(std::function<void()> work) override {
    if (!work) return;
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(std::move(work));
    if (!draining_) {
      draining_ = true;
      scheduleDrain();
    }
  }

 private:
  void scheduleDrain() {
    auto self = std::static_pointer_cast<SerialQueue>(shared_from_this());
    WorkerPool::shared().submit([self] { self->drain(); });
  }

  void drain() {
    CurrentQueueScope scope(this);
    for (std::size_t done = 0; done < kSerialQueueBatch; ++done) {
      std::function<void()> work;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (items_.empty()) {
          draining_ = false;
          return;
        }
        work = std::move(items_.front());
        items_.pop_front();
      }
      work();
    }
    // Yield the pool thread so one busy queue cannot hold it for ever.
    std::lock_guard<std::mutex> lock(mutex_);
    if (items_.empty()) {
      draining_ = false;
    } else {
      scheduleDrain();
    }
  }

  std::mutex mutex_;
  std::deque<std::function<void()>> items_;
  bool draining_ = false;
};

}  // namespace

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
  static auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<MainQueue>());
  return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global() {
  static auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<GlobalQueue>());
  return *queue;
}

bool DispatchQueue::waitUntilGlobalIdleForTesting(double seconds) {
  return std::static_pointer_cast<GlobalQueue>(global())->waitUntilIdle(seconds);
}

std::shared_ptr<DispatchQueue> DispatchQueue::createSerial(std::string label) {
  return std::make_shared<SerialQueue>(std::move(label));
}

void DispatchQueue::once(OnceToken& token, const std::function<void()>& work) { std::call_once(token, work); }

DispatchQueue* DispatchQueue::current() { return tCurrentQueue; }

bool DispatchQueue::isCurrent() const { return tCurrentQueue == this; }

void DispatchQueue::asyncAfter(double seconds, std::function<void()> work) {
  if (!work) return;
  if (!(seconds > 0)) seconds = 0;  // NaN and negative delays mean now
  RunLoop::main().scheduleAt(Clock::monotonic() + seconds,
                             [queue = shared_from_this(), work = std::move(work)]() mutable {
                               queue->async(std::move(work));
                             });
}

void DispatchQueue::sync(const std::function<void()>& work) {
  if (!work) return;
  if (isCurrent()) {
    work();
    return;
  }
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  async([&] {
    work();
    std::lock_guard<std::mutex> lock(m);
    done = true;
    cv.notify_one();
  });
  std::unique_lock<std::mutex> lock(m);
  cv.wait(lock, [&] { return done; });
}

}  // namespace foundation
