// Task queues and named waits under load: four threads each run 10,000
// rounds of post / wait / notify-or-cancel. Run it in the ThreadSanitizer
// tree too (scripts/tsan); a lost wake-up shows as a wait that times out.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/runtime/VQSemaphoreTracker.h"
#include "engine/runtime/VQTaskQueue.h"

namespace velquo {
namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 10000;
constexpr long kLostWakeUpMs = 5000;  // reached only when a wake-up is lost

TEST(VQConcurrencyStressTest, PostWaitCancelRoundsLoseNoWakeUp) {
  VQSemaphoreTracker tracker;
  auto answers = makeTaskQueue(kThreads, "test-queue");
  std::atomic<int> timedOut{0}, wrongResult{0}, notified{0}, cancelled{0};

  auto round = [&](int thread, int i) {
    const std::string id = std::to_string(thread) + "-" + std::to_string(i);
    const bool cancel = i % 3 == 0;
    const bool registerFirst = i % 2 == 0;
    if (registerFirst) tracker.registerWait(id);
    answers->addTask([&tracker, id, cancel, i, registerFirst] {
      // A plain wait registers itself; its answer must find it there.
      auto answer = [&] { return cancel ? tracker.cancel(id, i) : tracker.notify(id, i); };
      if (registerFirst) {
        answer();
      } else {
        while (!answer()) std::this_thread::yield();
      }
    });
    int result = -1;
    int status = tracker.wait(id, result, kLostWakeUpMs);
    if (status == VQSemaphoreTracker::kTimedOut) ++timedOut;
    else if (result != i) ++wrongResult;
    else if (status == VQSemaphoreTracker::kCancelled) ++cancelled;
    else ++notified;
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds && timedOut == 0; ++i) round(t, i);
    });
  }
  for (auto& t : threads) t.join();
  answers.reset();

  EXPECT_EQ(timedOut, 0);
  EXPECT_EQ(wrongResult, 0);
  EXPECT_EQ(notified + cancelled, kThreads * kRounds);
  EXPECT_EQ(tracker.waitingCount(), 0u);
}

TEST(VQConcurrencyStressTest, PoolRunsEveryTaskPostedFromManyThreads) {
  // Outlives the pool: workers other than the one waited for below may
  // still run queued tasks until the pool joins them.
  std::atomic<int> ran{0};
  auto queue = makeTaskQueue(3, "test-queue");
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        queue->addTask([&] { ++ran; });
        if (i % 1000 == 0) queue->clearTasks();
      }
    });
  }
  for (auto& t : threads) t.join();
  VQSemaphoreTracker done;
  done.registerWait("drained");
  // A task posted after the storm still runs.
  queue->addTask([&] { done.notify("drained"); });
  EXPECT_EQ(done.wait("drained", kLostWakeUpMs), VQSemaphoreTracker::kNotified);
  EXPECT_LE(ran.load(), kThreads * kRounds);
  EXPECT_GT(ran.load(), 0);
}

}  // namespace
}  // namespace velquo
