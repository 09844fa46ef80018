#include "engine/runtime/VQTaskQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velquo {
namespace {

using namespace std::chrono_literals;
constexpr auto kLimit = 2s;  // only reached when a test fails

// A gate that tasks block on until the test opens it.
class Gate {
 public:
  void open() { promise_.set_value(); }
  // Waits on a copy, so the gate may go away while a waiter returns.
  void wait() const {
    std::shared_future<void> copy = future_;
    copy.wait();
  }

 private:
  std::promise<void> promise_;
  std::shared_future<void> future_ = promise_.get_future().share();
};

TEST(VQTaskQueueTest, SerialQueueRunsInOrderIncludingSelfPostedTasks) {
  auto queue = makeTaskQueue(0);  // a bound of 0 or less is one worker
  EXPECT_EQ(queue->maxThreads(), 1);
  std::vector<int> order;
  std::promise<void> done;
  Gate posted;
  queue->addTask([&] { posted.wait(); });
  for (int i = 0; i < 5; ++i) {
    queue->addTask([&, i] {
      order.push_back(i);
      if (i == 0) queue->addTask([&] { order.push_back(100); });
    });
  }
  queue->addTask([&] { queue->addTask([&] { done.set_value(); }); });
  posted.open();
  ASSERT_EQ(done.get_future().wait_for(kLimit), std::future_status::ready);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 100}));
  EXPECT_EQ(queue->threadCount(), 1u);
}

TEST(VQTaskQueueTest, PoolStartsWorkersInFrontAndTiesKeepOrder) {
  auto queue = makeTaskQueue(2);
  Gate gate;
  std::promise<std::thread::id> first, second, third;
  queue->addTask([&] {
    first.set_value(std::this_thread::get_id());
    gate.wait();
  });
  auto a = first.get_future().get();  // A is now running its task
  queue->addTask([&] {
    second.set_value(std::this_thread::get_id());
    gate.wait();
  });
  auto b = second.get_future().get();
  EXPECT_NE(a, b);
  queue->addTask([&] { third.set_value(std::this_thread::get_id()); });
  gate.open();
  auto thirdFuture = third.get_future();
  ASSERT_EQ(thirdFuture.wait_for(kLimit), std::future_status::ready);
  EXPECT_EQ(thirdFuture.get(), b);
  EXPECT_EQ(queue->threadCount(), 2u);
}

TEST(VQTaskQueueTest, ClearTasksReturnsOnlyAfterTheRunningTask) {
  VQTaskQueue::VQTaskQueueThread worker;
  std::promise<void> started;
  std::atomic<bool> clearing{false}, firstEnded{false};
  worker.addTask([&] {
    started.set_value();
    while (!clearing) std::this_thread::yield();
    // Give the clearing thread time to block on the running task.
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    firstEnded = true;
  });
  started.get_future().wait();
  EXPECT_EQ(worker.taskCount(), 1u);  // the running task counts
  clearing = true;
  worker.clearTasks();
  EXPECT_TRUE(firstEnded);
}

TEST(VQTaskQueueTest, ClearTasksDropsQueuedTasksOnly) {
  VQTaskQueue::VQTaskQueueThread worker;
  std::atomic<bool> queuedRan{false};
  std::promise<void> after;
  Gate queued;
  worker.addTask([&] {
    queued.wait();
    worker.clearTasks();  // from inside the running task: drops what is behind it
    worker.addTask([&] { after.set_value(); });
  });
  worker.addTask([&] { queuedRan = true; });
  worker.addTask([&] { queuedRan = true; });
  queued.open();
  ASSERT_EQ(after.get_future().wait_for(kLimit), std::future_status::ready);
  EXPECT_FALSE(queuedRan);
}

TEST(VQTaskQueueTest, DestroyingPoolFinishesRunningAndDropsQueued) {
  auto queue = makeTaskQueue(1);
  Gate gate;
  std::promise<void> started;
  std::atomic<bool> runningEnded{false}, queuedRan{false};
  queue->addTask([&] {
    started.set_value();
    gate.wait();
    runningEnded = true;
  });
  // The running task may end only once the destructor has dropped this one.
  struct OpenWhenDropped {
    explicit OpenWhenDropped(Gate& g) : gate(g) {}
    ~OpenWhenDropped() { gate.open(); }
    Gate& gate;
  };
  auto opener = std::make_shared<OpenWhenDropped>(gate);
  queue->addTask([&queuedRan, opener] { queuedRan = true; });
  opener.reset();
  started.get_future().wait();
  queue.reset();
  EXPECT_TRUE(runningEnded);
  EXPECT_FALSE(queuedRan);
}

TEST(VQTaskQueueTest, ThrowingTaskDoesNotStopTheWorker) {
  auto queue = makeTaskQueue(1);
  std::promise<void> next;
  queue->addTask([] { throw std::runtime_error("boom"); });
  queue->addTask([] { throw 42; });
  queue->addTask([&] { next.set_value(); });
  EXPECT_EQ(next.get_future().wait_for(kLimit), std::future_status::ready);
}

TEST(VQTaskQueueTest, WorkerDestroyedFromItsOwnTaskDoesNotHang) {
  auto* worker = new VQTaskQueue::VQTaskQueueThread();
  std::promise<void> done;
  Gate added;
  worker->addTask([&] {
    added.wait();
    delete worker;
    done.set_value();
  });
  added.open();
  EXPECT_EQ(done.get_future().wait_for(kLimit), std::future_status::ready);
}

}  // namespace
}  // namespace velquo
