#pragma once
// Ordered lanes over concurrent executors: tasks added under one key run one
// after another, in the order they were added; tasks of different keys run
// as concurrently as their executors allow. A lane holds no thread of its
// own: its next task is handed to its executor when the one before ends.
//
// Used to keep the sends of one conversation in call order while sends to
// other conversations go on beside them.
//
// Thread safety: every operation may be called from any thread. An executor
// is called with the lanes' lock held, so it must only queue the task (never
// run it inline, never call back into the lanes). The lanes must outlive
// their running tasks; stop() before the executors go.

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace velquo {

class VQOrderedLanes {
 public:
  using Task = std::function<void()>;
  using Executor = std::function<void(Task)>;

  VQOrderedLanes() = default;
  VQOrderedLanes(const VQOrderedLanes&) = delete;
  VQOrderedLanes& operator=(const VQOrderedLanes&) = delete;

  // Hands `task` to `executor` once every task added before under `key`
  // has ended. Ignored after stop().
  void add(const std::string& key, Executor executor, Task task);
  // Drops the waiting tasks and hands out no more; returns after any
  // executor call in progress.
  void stop();

 private:
  struct Waiting {
    Executor executor;
    Task task;
  };

  // Called with the lock held.
  void start(const std::string& key, const Executor& executor, Task task);
  void finished(const std::string& key);

  std::mutex mutex_;
  bool stopped_ = false;
  // A key is present while one of its tasks is queued or running; the
  // deque holds the tasks behind it.
  std::map<std::string, std::deque<Waiting>> lanes_;
};

}  // namespace velquo
