#include "engine/runtime/VQTaskQueue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>

#include "engine/runtime/VQLog.h"
#include "platform/foundation/ThreadName.h"

namespace velquo {

struct VQTaskQueue::VQTaskQueueThread::State {
  std::atomic<bool> running{true};
  std::deque<Task> tasks;
  bool busy = false;  // a task taken from `tasks` is running
  // Clears waiting for the run lock. No task starts while one waits, or the
  // worker, retaking the run lock after every task, could starve the clear
  // for as long as tasks keep coming.
  unsigned clearsWaiting = 0;
  mutable std::recursive_mutex taskLock;
  // Held from taking a task to its return, so clearTasks never returns while
  // a task it could not drop is still about to run.
  std::recursive_mutex runLock;
  std::mutex wakeMutex;
  std::condition_variable wake;

  // Called with the task lock held.
  bool canStartTask() const { return !tasks.empty() && clearsWaiting == 0; }

  bool hasStartableTask() {
    std::lock_guard lock(taskLock);
    return canStartTask();
  }

  void notifyWorker() {
    // Taking the wake mutex orders this wake-up after the worker's emptiness
    // test, so a task added just before the worker sleeps is not missed.
    std::lock_guard lock(wakeMutex);
    wake.notify_all();
  }

  void runOne() {
    std::lock_guard run(runLock);
    Task task;
    {
      std::lock_guard lock(taskLock);
      if (!canStartTask()) return;
      task = std::move(tasks.front());
      tasks.pop_front();
      busy = true;
    }
    try {
      task();
    } catch (const std::exception& e) {
      VQLog::getInstance().errorStream() << "VQTaskQueueThread: task failed: " << e.what();
    } catch (...) {
      VQLog::getInstance().errorStream() << "VQTaskQueueThread: task failed with an unknown error";
    }
    task = nullptr;
    std::lock_guard lock(taskLock);
    busy = false;
  }

  void loop() {
    while (running) {
      {
        std::unique_lock lock(wakeMutex);
        wake.wait(lock, [this] { return !running || hasStartableTask(); });
      }
      if (!running) break;
      runOne();
    }
  }
};

VQTaskQueue::VQTaskQueueThread::VQTaskQueueThread(std::string name) : state_(std::make_shared<State>()) {
  thread_ = std::thread([state = state_, name = std::move(name)] {
    foundation::nameCurrentThread(name);
    state->loop();
  });
}

VQTaskQueue::VQTaskQueueThread::~VQTaskQueueThread() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(state_->taskLock);
    dropped.swap(state_->tasks);
    state_->running = false;
  }
  dropped.clear();
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
    return;
  }
  state_->notifyWorker();
  thread_.join();
}

void VQTaskQueue::VQTaskQueueThread::addTask(Task task) {
  {
    std::lock_guard lock(state_->taskLock);
    state_->tasks.push_back(std::move(task));
  }
  state_->notifyWorker();
}

unsigned VQTaskQueue::VQTaskQueueThread::taskCount() const {
  std::lock_guard lock(state_->taskLock);
  return static_cast<unsigned>(state_->tasks.size() + (state_->busy ? 1 : 0));
}

void VQTaskQueue::VQTaskQueueThread::clearTasks() {
  {
    std::lock_guard lock(state_->taskLock);
    ++state_->clearsWaiting;
  }
  std::deque<Task> dropped;
  std::lock_guard run(state_->runLock);
  // The list is left empty when the last waiting clear ends, so the sleeping
  // worker has nothing to be woken for; later tasks wake it themselves.
  std::lock_guard lock(state_->taskLock);
  dropped.swap(state_->tasks);
  --state_->clearsWaiting;
}

VQTaskQueue::VQTaskQueue(int maxThreads, std::string name)
    : maxThreads_(maxThreads > 0 ? maxThreads : 1), name_(std::move(name)) {}

VQTaskQueue::~VQTaskQueue() {
  std::vector<std::unique_ptr<VQTaskQueueThread>> workers;
  {
    std::lock_guard lock(poolLock_);
    closing_ = true;
    workers.swap(workers_);
  }
  // Joined without the pool lock, so a running task may still post to this
  // pool (the task is dropped) instead of deadlocking.
  workers.clear();
}

void VQTaskQueue::addTask(Task task) {
  std::lock_guard lock(poolLock_);
  if (VQTaskQueueThread* worker = selectThread()) worker->addTask(std::move(task));
}

void VQTaskQueue::clearTasks() {
  // Workers live as long as the pool, so each is cleared without the pool
  // lock: a running task being waited for may still post to this pool.
  std::vector<VQTaskQueueThread*> workers;
  {
    std::lock_guard lock(poolLock_);
    for (auto& worker : workers_) workers.push_back(worker.get());
  }
  for (VQTaskQueueThread* worker : workers) worker->clearTasks();
}

size_t VQTaskQueue::threadCount() const {
  std::lock_guard lock(poolLock_);
  return workers_.size();
}

VQTaskQueue::VQTaskQueueThread* VQTaskQueue::selectThread() {
  if (closing_) return nullptr;
  if (workers_.size() >= 2) {
    // Counts are read once, so the sort sees a consistent order.
    std::vector<std::pair<unsigned, std::unique_ptr<VQTaskQueueThread>>> counted;
    counted.reserve(workers_.size());
    for (auto& worker : workers_) {
      unsigned count = worker->taskCount();
      counted.emplace_back(count, std::move(worker));
    }
    std::stable_sort(counted.begin(), counted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < counted.size(); ++i) workers_[i] = std::move(counted[i].second);
  }
  if (!workers_.empty() && workers_.front()->taskCount() == 0) return workers_.front().get();
  if (static_cast<int>(workers_.size()) >= maxThreads_) return workers_.front().get();
  workers_.insert(workers_.begin(), std::make_unique<VQTaskQueueThread>(name_));
  return workers_.front().get();
}

void deleteTaskQueue(VQTaskQueue* queue) { delete queue; }

std::shared_ptr<VQTaskQueue> makeTaskQueue(int maxThreads, std::string name) {
  return std::shared_ptr<VQTaskQueue>(new VQTaskQueue(maxThreads, std::move(name)), deleteTaskQueue);
}

}  // namespace velquo
