/*
 * Runs timers, delayed blocks, posts from other threads and wakes through the main run loop, and
 * checks what runs and at what time. Tests of timed work step the environment's clock with
 * advance(), which makes due times exact. Tests of waits call runUntil() while another thread, or
 * the predicate itself, posts or wakes. Callbacks capture the test's locals by reference and
 * report through them.
 */
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Timeouts.h"
#include "platform/foundation/Timer.h"

using foundation::DispatchQueue;
using foundation::RunLoop;
using supporttest::TestEnvironment;
using foundation::Timer;

class RunLoopTest : public ::testing::Test {
 protected:
  supporttest::TestEnvironment env;
  std::vector<std::string> log;
  double start = env.clock().now();
  void note(const std::string& what) { log.push_back(what + "@" + std::to_string(env.clock().now() - start)); }
};

TEST_F(RunLoopTest, TimersAndDelayedWorkFireInTimeOrderOnlyWhenDue) {
  Timer::scheduledTimerWithTimeInterval(2.0, false, [&](Timer&) { note("timer2"); });
  DispatchQueue::main()->asyncAfter(1.0, [&] { note("after1"); });
  Timer::scheduledTimerWithTimeInterval(1.5, true, [&](Timer&) { note("repeat"); });
  DispatchQueue::main()->asyncAfter(2.0, [&] { note("after2"); });
  DispatchQueue::main()->async([&] { note("now"); });

  // This stops just short of the first due time, 1.0, so only the plain async block has run. The
  // next step ends at 4.0 and passes through each due time on the way: the repeating timer fires
  // at 1.5 and 3.0 and is next due at 4.5. The two entries due at 2.0 run in the order they were
  // scheduled.
  env.advance(0.999);
  EXPECT_EQ(log, (std::vector<std::string>{"now@0.000000"}));
  env.advance(3.001);
  EXPECT_EQ(log, (std::vector<std::string>{"now@0.000000", "after1@1.000000", "repeat@1.500000", "timer2@2.000000",
                                           "after2@2.000000", "repeat@3.000000"}));
  EXPECT_DOUBLE_EQ(env.clock().now() - start, 4.0);
}

TEST_F(RunLoopTest, RepeatingTimerDoesNotHangRunUntilIdle) {
  int fired = 0;
  auto timer = Timer::scheduledTimerWithTimeInterval(0.0, true, [&](Timer&) { ++fired; });
  // A pending repeating timer does not count as work left to do, so this returns true without
  // firing it.
  EXPECT_TRUE(env.runUntilIdle());
  EXPECT_EQ(fired, 0);
  // Ten fires within 0.001 s mean that the interval of zero was raised to 0.0001 s.
  env.advance(0.001);
  EXPECT_EQ(fired, 10) << "zero intervals are raised to the minimum";
  timer->invalidate();
  env.advance(1);
  EXPECT_EQ(fired, 10);
  EXPECT_EQ(RunLoop::main().pendingTimerCount(), 0u);
}

TEST_F(RunLoopTest, RunUntilIdleStopsAtItsLimitForSelfPostingWork) {
  // Each run posts the same function again, so the queue never empties and only the limit can end
  // the call, which then returns false.
  std::function<void()> again = [&] { DispatchQueue::main()->async(again); };
  DispatchQueue::main()->async(again);
  EXPECT_FALSE(RunLoop::main().runUntilIdle(50));
}

TEST_F(RunLoopTest, TimerInvalidatedInsideItsBlockStops) {
  int fired = 0;
  // The timer fires at 1 s and 2 s; the invalidation must cancel the repeats that the rest of the
  // ten seconds would bring.
  auto timer = Timer::scheduledTimerWithTimeInterval(1.0, true, [&](Timer& t) {
    if (++fired == 2) t.invalidate();
  });
  RunLoop::main().addTimer(timer);  // already scheduled: not a second schedule
  env.advance(10);
  EXPECT_EQ(fired, 2);
}

TEST_F(RunLoopTest, RunUntilServesWorkFromOtherThreadsAndTimesOut) {
  std::atomic<int> received{0};
  std::thread poster([&] {
    for (int i = 0; i < 5; ++i) {
      DispatchQueue::main()->async([&] {
        EXPECT_TRUE(RunLoop::isMainThread());
        ++received;
      });
    }
  });
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return received == 5; }, 5.0));
  poster.join();
  // Nothing can satisfy this predicate, so the call returns false once its limit has passed.
  EXPECT_FALSE(RunLoop::main().runUntil([] { return false; }, 0.05));
}

// Serves the loop until `done` holds with a limit far beyond the watch: a
// wait that only ends at its limit is seen as not ended in time.
bool endsWellBeforeItsLimit(const std::function<bool()>& done) {
  constexpr double kLimitSeconds = 60;
  constexpr auto kWatch = std::chrono::seconds(5);
  std::promise<void> returned;
  std::future<void> ended = returned.get_future();
  std::atomic<bool> inTime{false};
  // The wait is ready only if set_value() runs within 5 s. After a lost wake, runUntil could still
  // find the predicate true at its 60 s limit, so its result alone would not show the delay.
  std::thread watcher([&] { inTime = ended.wait_for(kWatch) == std::future_status::ready; });
  const bool held = RunLoop::main().runUntil(done, kLimitSeconds);
  returned.set_value();
  // The join makes sure that the watcher has stored its verdict before inTime is read.
  watcher.join();
  return held && inTime;
}

TEST_F(RunLoopTest, WakeFromAnotherThreadEndsAWaitAtOnce) {
  std::atomic<bool> changed{false};
  std::thread changer([&] {
    // The state changes before the wake, so the check that follows the wake sees it. In the other
    // order the loop could check too early and go back to waiting.
    changed = true;
    RunLoop::main().wake();
  });
  EXPECT_TRUE(endsWellBeforeItsLimit([&] { return changed.load(); }));
  changer.join();
}

TEST_F(RunLoopTest, WakeBetweenTheCheckAndTheWaitIsNotLost) {
  int checks = 0;
  EXPECT_TRUE(endsWellBeforeItsLimit([&] {
    if (++checks > 1) return true;
    RunLoop::main().wake();  // as if another thread changed the state just after this check
    return false;
  }));
  EXPECT_EQ(checks, 2);
}

TEST_F(RunLoopTest, ResetDropsPendingWork) {
  bool ran = false;
  DispatchQueue::main()->async([&] { ran = true; });
  Timer::scheduledTimerWithTimeInterval(1, false, [&](Timer&) { ran = true; });
  // One block is ready to run and one timer is due at 1 s; advancing by 5 s would run both if
  // either had survived.
  RunLoop::main().reset();
  env.advance(5);
  EXPECT_FALSE(ran);
}

// Setting the phone's time back or forward an hour neither holds nor hurries
// a timer, delayed work or a thread's wait: each is measured on the clock's
// monotonic reading.
TEST(RunLoopWallTimeTest, TimersDelayedWorkAndWaitsKeepTheirTimeWhenTheWallTimeMoves) {
  constexpr double kHour = 3600.0;
  constexpr double kDue = 10.0;
  for (const double shift : {-kHour, kHour}) {
    SCOPED_TRACE(shift);
    TestEnvironment env;
    auto& clock = env.clock();
    bool timerFired = false;
    bool workRan = false;
    Timer::scheduledTimerWithTimeInterval(kDue, false, [&](Timer&) { timerFired = true; });
    DispatchQueue::main()->asyncAfter(kDue, [&] { workRan = true; });
    std::mutex mutex;
    std::condition_variable condition;
    bool released = false;  // ends a wait the clock failed to end
    auto waited = std::async(std::launch::async, [&] {
      std::unique_lock lock(mutex);
      return foundation::Clock::waitFor(lock, condition, kDue, [&] { return released; });
    });
    const double dueAt = clock.monotonicNow() + kDue;
    // Time may move only once the other thread is waiting; otherwise its wait could begin after
    // the advance and end later than dueAt.
    EXPECT_TRUE(clock.awaitWaiterDueByForTesting(dueAt, supporttest::kLocalEventLimit));

    // Due times taken from the wall clock would come at once after a shift of +3600 s, and stay
    // about an hour away after -3600 s. The steps of 9 s and then 1 s catch both.
    clock.setWallTime(clock.now() + shift);
    env.advance(kDue - 1.0);
    EXPECT_FALSE(timerFired);
    EXPECT_FALSE(workRan);
    EXPECT_TRUE(clock.awaitWaiterDueByForTesting(dueAt, supporttest::kLocalEventLimit)) << "the wait ended early";
    env.advance(1.0);
    EXPECT_TRUE(timerFired);
    EXPECT_TRUE(workRan);
    const bool ended = waited.wait_for(supporttest::kLocalEventLimit) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the wait was held";
    // get() blocks until the thread finishes, so a held wait is released here and the test fails
    // instead of hanging.
    if (!ended) {
      std::lock_guard lock(mutex);
      released = true;
      condition.notify_all();
    }
    // False means that the wait ended by time, with its predicate still unmet.
    EXPECT_FALSE(waited.get());
  }
}
