#include "platform/foundation/DispatchQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <thread>

#include "platform/foundation/RunLoop.h"
#include "tests/support/Gate.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Timeouts.h"

using foundation::DispatchQueue;
using foundation::RunLoop;
using supporttest::TestEnvironment;

TEST(DispatchQueueTest, SerialQueueKeepsOrderUnderEightPostingThreads) {
  supporttest::TestEnvironment env;
  auto queue = DispatchQueue::createSerial("order");
  constexpr int kThreads = 8;
  constexpr int kPerThread = 500;
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<int> running{0};
  std::atomic<int> maxRunning{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        queue->async([&, t, i] {
          int now = ++running;
          maxRunning = std::max(maxRunning.load(), now);
          seen[t].push_back(i);  // unguarded: only safe if the queue is serial
          --running;
        });
      }
    });
  }
  for (auto& p : posters) p.join();
  queue->sync([] {});
  EXPECT_EQ(maxRunning.load(), 1);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kPerThread));
    for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i);
  }
}

TEST(DispatchQueueTest, GlobalQueueCompletesWorkWhileSixteenTasksBlock) {
  supporttest::TestEnvironment env;
  constexpr int kBlockers = 16;
  constexpr int kQuick = 8;
  supporttest::Gate release;
  std::latch blocking(kBlockers);
  std::atomic<int> blockersDone{0};
  std::atomic<int> quickDone{0};
  std::promise<void> allQuickDone;
  std::promise<void> allBlockersDone;
  auto quickFinished = allQuickDone.get_future();
  auto blockersFinished = allBlockersDone.get_future();
  for (int i = 0; i < kBlockers; ++i) {
    DispatchQueue::global()->async([&] {
      blocking.count_down();
      release.wait();  // stands in for a 40 s blocking engine call
      if (++blockersDone == kBlockers) allBlockersDone.set_value();
    });
  }
  blocking.wait();  // every worker so far is now blocked
  for (int i = 0; i < kQuick; ++i) {
    DispatchQueue::global()->async([&] {
      if (++quickDone == kQuick) allQuickDone.set_value();
    });
  }
  // Generous: the quick tasks need a new worker, not a blocker's release.
  const bool quickWhileBlocked = quickFinished.wait_for(supporttest::kLocalEventLimit) == std::future_status::ready;
  const int blockersDoneMeanwhile = blockersDone.load();
  // Opened before any assertion, so no task outlives the test's locals.
  release.open();
  ASSERT_EQ(blockersFinished.wait_for(supporttest::kLocalEventLimit), std::future_status::ready);
  ASSERT_EQ(quickFinished.wait_for(supporttest::kLocalEventLimit), std::future_status::ready);
  EXPECT_TRUE(quickWhileBlocked) << "the quick tasks waited for the blocked ones";
  EXPECT_EQ(blockersDoneMeanwhile, 0);
}

// A test ends once the global queue's work has run and let go of what it
// captured, so nothing it holds meets the reset of the test's instances.
TEST(DispatchQueueTest, TheGlobalQueueIsIdleOnceItsWorkHasRunAndLetGoOfItsCaptures) {
  supporttest::TestEnvironment env;
  // Short: a quiet spell the held task must not end.
  constexpr double kHeldSpellSeconds = 0.05;
  supporttest::Gate release;
  auto held = std::make_shared<int>(0);
  const std::weak_ptr<int> capture = held;
  DispatchQueue::global()->async([&release, held = std::move(held)] { release.wait(); });
  EXPECT_FALSE(DispatchQueue::waitUntilGlobalIdleForTesting(kHeldSpellSeconds));
  release.open();
  ASSERT_TRUE(DispatchQueue::waitUntilGlobalIdleForTesting(supporttest::inSeconds(supporttest::kLocalEventLimit)));
  EXPECT_TRUE(capture.expired());
}

TEST(DispatchQueueTest, CurrentSyncAndOnce) {
  supporttest::TestEnvironment env;
  auto queue = DispatchQueue::createSerial("inner");
  DispatchQueue* seenInside = nullptr;
  bool nestedRan = false;
  queue->sync([&] {
    seenInside = DispatchQueue::current();
    queue->sync([&] { nestedRan = true; });  // inline, not a deadlock
  });
  EXPECT_EQ(seenInside, queue.get());
  EXPECT_TRUE(nestedRan);
  EXPECT_EQ(queue->label(), "inner");

  static foundation::OnceToken token;
  std::atomic<int> calls{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] { DispatchQueue::once(token, [&] { ++calls; }); });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(calls.load(), 1);
}

TEST(DispatchQueueTest, AsyncAfterOnABackgroundQueueWaitsForVirtualTime) {
  supporttest::TestEnvironment env;
  auto queue = DispatchQueue::createSerial("later");
  std::atomic<bool> ran{false};
  queue->asyncAfter(30.0, [&] { ran = true; });
  env.advance(29.9);
  queue->sync([] {});
  EXPECT_FALSE(ran.load());
  env.advance(0.1);
  queue->sync([] {});
  EXPECT_TRUE(ran.load());
}
