/*
 * Chains tasks per key: add starts the first task of an idle key and queues the later ones, and
 * the end of each task calls finished, which starts the next or removes the lane.
 */
#include "engine/runtime/VQOrderedLanes.h"

namespace velquo {

void VQOrderedLanes::add(const std::string& key, Executor executor, Task task) {
  std::lock_guard lock(mutex_);
  if (stopped_) return;
  const auto [lane, idle] = lanes_.try_emplace(key);
  if (!idle) {
    lane->second.push_back(Waiting{std::move(executor), std::move(task)});
    return;
  }
  start(key, executor, std::move(task));
}

void VQOrderedLanes::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  lanes_.clear();
}

void VQOrderedLanes::start(const std::string& key, const Executor& executor, Task task) {
  executor([this, key, task = std::move(task)] {
    task();
    finished(key);
  });
}

void VQOrderedLanes::finished(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto lane = lanes_.find(key);
  // The lane is gone when stop() ran during the task, so nothing follows it.
  if (lane == lanes_.end()) return;
  if (lane->second.empty()) {
    // Without this, the next add would find the key present and queue behind nothing.
    lanes_.erase(lane);
    return;
  }
  Waiting next = std::move(lane->second.front());
  lane->second.pop_front();
  start(key, next.executor, std::move(next.task));
}

}  // namespace velquo
