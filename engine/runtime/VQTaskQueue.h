#pragma once
// Task queues of the engine. A task is a std::function<void()>.
//
// VQTaskQueue::VQTaskQueueThread is one worker thread with its own FIFO list:
// tasks run strictly one after another in the order they were added. A task
// that throws is logged as an error line and the worker goes on with the next
// task.
//
// VQTaskQueue is a pool of up to maxThreads such workers, started on demand:
// an idle worker is always reused, a new one is started only while every
// worker is busy and fewer than maxThreads exist, otherwise the task queues
// behind the least busy worker (ties go to the worker that came first after
// the previous selection). A pool of one worker is a serial queue.
//
// Thread safety: every operation may be called from any thread, including a
// task of the same worker or pool. Destroying a worker or pool lets a running
// task finish and drops the queued ones; a task added to a pool that is being
// destroyed is dropped.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velquo {

class VQTaskQueue {
 public:
  using Task = std::function<void()>;

  class VQTaskQueueThread {
   public:
    // `name` names the worker thread (cut to foundation::kThreadNameLimit).
    explicit VQTaskQueueThread(std::string name);
    virtual ~VQTaskQueueThread();
    VQTaskQueueThread(const VQTaskQueueThread&) = delete;
    VQTaskQueueThread& operator=(const VQTaskQueueThread&) = delete;

    void addTask(Task task);
    // Queued tasks plus the one running, if any.
    unsigned taskCount() const;
    // Waits until a running task has returned, then drops every queued task,
    // including those the running task added. No further task starts while
    // a clear waits.
    void clearTasks();

   private:
    struct State;
    // Shared with the worker thread, so a worker destroyed from one of its
    // own tasks can detach and finish safely.
    std::shared_ptr<State> state_;
    std::thread thread_;
  };

  // A bound of 0 or less is taken as 1. No worker starts yet; each one
  // started is named `name`.
  VQTaskQueue(int maxThreads, std::string name);
  virtual ~VQTaskQueue();
  VQTaskQueue(const VQTaskQueue&) = delete;
  VQTaskQueue& operator=(const VQTaskQueue&) = delete;

  void addTask(Task task);
  // clearTasks on every worker, in list order, without holding the pool
  // lock while waiting, so the running tasks may add tasks to this pool.
  void clearTasks();
  int maxThreads() const { return maxThreads_; }
  // Workers started so far.
  size_t threadCount() const;

 private:
  // Null once the pool is being destroyed: such a task is dropped.
  VQTaskQueueThread* selectThread();

  const int maxThreads_;
  const std::string name_;
  mutable std::recursive_mutex poolLock_;
  bool closing_ = false;  // set by the destructor, under the pool lock
  std::vector<std::unique_ptr<VQTaskQueueThread>> workers_;
};

// Deleter for shared pointers to a VQTaskQueue: deletes through the virtual
// destructor; a null queue is ignored.
void deleteTaskQueue(VQTaskQueue* queue);

// A shared pool of up to maxThreads workers using deleteTaskQueue.
std::shared_ptr<VQTaskQueue> makeTaskQueue(int maxThreads, std::string name);

}  // namespace velquo
