#include "engine/runtime/VQOrderedLanes.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <vector>

#include "engine/runtime/VQTaskQueue.h"
#include "tests/support/Timeouts.h"

namespace velquo {
namespace {

// Tasks of one key keep their order on a pool that would reorder them;
// another key's task runs while the first key's lane is blocked.
TEST(VQOrderedLanesTest, OneKeyRunsInOrderOtherKeysRunBeside) {
  // The lanes outlive the pool: a worker still ends its lane after the last
  // task has reported, and the pool's end waits for it.
  VQOrderedLanes lanes;
  auto pool = makeTaskQueue(4, "test-queue");
  auto onPool = [queue = pool.get()](VQOrderedLanes::Task task) { queue->addTask(std::move(task)); };

  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::mutex mutex;
  std::vector<int> order;
  std::promise<void> lastDone;
  constexpr int kTasks = 50;
  lanes.add("a", onPool, [released] { released.wait(); });
  for (int i = 0; i < kTasks; ++i) {
    lanes.add("a", onPool, [&, i] {
      std::lock_guard lock(mutex);
      order.push_back(i);
      if (i == kTasks - 1) lastDone.set_value();
    });
  }
  std::promise<void> otherRan;
  lanes.add("b", onPool, [&otherRan] { otherRan.set_value(); });
  ASSERT_EQ(otherRan.get_future().wait_for(supporttest::kLocalEventLimit), std::future_status::ready)
      << "a blocked lane holds up only its own key";
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(order.empty());
  }
  release.set_value();
  ASSERT_EQ(lastDone.get_future().wait_for(supporttest::kLocalEventLimit), std::future_status::ready);
  std::vector<int> expected(kTasks);
  for (int i = 0; i < kTasks; ++i) expected[i] = i;
  std::lock_guard lock(mutex);
  EXPECT_EQ(order, expected);
}

TEST(VQOrderedLanesTest, StopDropsWaitingTasksAndRefusesNewOnes) {
  VQOrderedLanes lanes;
  auto pool = makeTaskQueue(1, "test-queue");
  auto onPool = [queue = pool.get()](VQOrderedLanes::Task task) { queue->addTask(std::move(task)); };
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  std::atomic<int> ran{0};
  lanes.add("a", onPool, [&] {
    started.set_value();
    released.wait();
  });
  lanes.add("a", onPool, [&ran] { ++ran; });
  started.get_future().wait();
  lanes.stop();
  lanes.add("b", onPool, [&ran] { ++ran; });
  release.set_value();
  std::promise<void> drained;
  pool->addTask([&drained] { drained.set_value(); });
  ASSERT_EQ(drained.get_future().wait_for(supporttest::kLocalEventLimit), std::future_status::ready);
  EXPECT_EQ(ran.load(), 0);
}

}  // namespace
}  // namespace velquo
