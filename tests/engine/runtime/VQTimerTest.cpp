/*
 * Tests a restartable countdown that reports through a callback whether it elapsed or was stopped.
 * The callbacks run on the timer's thread and store events in a recorder, while the test thread
 * waits for a number of events and then inspects a copy. Time is virtual, so a test first starts a
 * countdown, then moves the clock, then waits for the event.
 */
#include "engine/runtime/VQTimer.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

namespace velquo {
namespace {

constexpr int kShortMs = 20;      // a countdown meant to elapse
constexpr int kLongMs = 5000;     // a countdown meant to be stopped early
// The clock is advanced in seconds, so 20 ms becomes 0.02.
constexpr double kShortSeconds = kShortMs / 1000.0;

// Records every callback with the thread it ran on.
class Recorder {
 public:
  VQTimer::Callback callback(char tag) {
    return [this, tag](VQTimer::Result result) {
      std::lock_guard lock(mutex_);
      events_.push_back({tag, result, std::this_thread::get_id()});
      // Signalled after the event is stored, so a waiter that counts again finds it.
      changes_.notify();
    };
  }
  bool waitFor(size_t count) {
    return changes_.waitUntil([&] { return events().size() >= count; });
  }
  struct Event {
    char tag;
    VQTimer::Result result;
    std::thread::id thread;
  };
  // Returns a copy made under the lock, so a test can index it while the timer's thread may still
  // append.
  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  supporttest::Changes changes_;
  std::vector<Event> events_;
};

// Countdowns run on the test's virtual clock: one elapses only when the test
// moves the clock past it.
class VQTimerTest : public ::testing::Test {
 protected:
  bool elapseShortCountdown() { return supporttest::advanceOnceWaiting(environment_.clock(), kShortSeconds); }

  // A fixture member outlives the timers local to a test body, so the clock is there for their
  // whole life.
  supporttest::TestEnvironment environment_;
};

TEST_F(VQTimerTest, ElapsesOnceOnItsOwnThread) {
  // Declared before the timer and so destroyed after it: a timer ending in mid-countdown still
  // calls into the recorder.
  Recorder recorder;
  VQTimer timer(0, recorder.callback('x'));
  timer.cancel();  // idle: nothing happens
  timer.start(kShortMs, recorder.callback('a'));
  ASSERT_TRUE(elapseShortCountdown());
  ASSERT_TRUE(recorder.waitFor(1));
  auto events = recorder.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].tag, 'a');
  EXPECT_EQ(events[0].result, VQTimer::kElapsed);
  EXPECT_NE(events[0].thread, std::this_thread::get_id());
}

TEST_F(VQTimerTest, CancelStopsAtOnce) {
  Recorder recorder;
  VQTimer timer(kLongMs, recorder.callback('a'));
  timer.cancel();
  // The clock stands still: only the cancel can end the countdown.
  ASSERT_TRUE(recorder.waitFor(1));
  EXPECT_EQ(recorder.events()[0].result, VQTimer::kStopped);
}

TEST_F(VQTimerTest, RestartStopsTheFirstAndRunsTheSecondFully) {
  Recorder recorder;
  VQTimer timer(kLongMs, recorder.callback('a'));
  timer.start(kShortMs, recorder.callback('b'));
  // The first countdown's end is awaited before the clock moves, so events[0] is the stop and
  // events[1] the elapse.
  ASSERT_TRUE(recorder.waitFor(1));
  ASSERT_TRUE(elapseShortCountdown());
  ASSERT_TRUE(recorder.waitFor(2));
  auto events = recorder.events();
  // Both results go to the callback current when each countdown ends.
  EXPECT_EQ(events[0].tag, 'b');
  EXPECT_EQ(events[0].result, VQTimer::kStopped);
  EXPECT_EQ(events[1].tag, 'b');
  EXPECT_EQ(events[1].result, VQTimer::kElapsed);
}

TEST_F(VQTimerTest, StartWithZeroOnlyStops) {
  Recorder recorder;
  VQTimer timer(kLongMs, recorder.callback('a'));
  timer.start(0, recorder.callback('b'));
  ASSERT_TRUE(recorder.waitFor(1));
  // A start with 0 leaves the old callback in place, unlike the restart with a positive time,
  // where the new one receives the stop.
  EXPECT_EQ(recorder.events()[0].tag, 'a');
  EXPECT_EQ(recorder.events()[0].result, VQTimer::kStopped);
}

TEST_F(VQTimerTest, CallbackChainsRestartsOnItsOwnTimer) {
  Recorder recorder;
  std::unique_ptr<VQTimer> timer;
  int fired = 0;
  auto record = recorder.callback('c');
  std::function<void(VQTimer::Result)> chain = [&](VQTimer::Result result) {
    record(result);
    // Counts elapsed results only: the first two make fired 1 and 2 and restart the timer, the
    // third makes it 3 and ends the chain.
    if (result == VQTimer::kElapsed && ++fired < 3) timer->start(kShortMs, chain);
  };
  // Created idle with 0, so the chain cannot run before the pointer it restarts through is set.
  timer = std::make_unique<VQTimer>(0, chain);
  timer->start(kShortMs, chain);
  for (size_t countdown = 1; countdown <= 3; ++countdown) {
    ASSERT_TRUE(elapseShortCountdown());
    ASSERT_TRUE(recorder.waitFor(countdown));
  }
  // The timer is declared before fired and chain and would outlive them, so it is ended here,
  // while what its callback uses still exists.
  timer.reset();
  auto events = recorder.events();
  ASSERT_EQ(events.size(), 3u);
  for (const auto& e : events) EXPECT_EQ(e.result, VQTimer::kElapsed);
}

TEST_F(VQTimerTest, DestroyingDuringCountdownReportsStoppedBeforeReturning) {
  Recorder recorder;
  {
    VQTimer timer(kLongMs, recorder.callback('a'));
  }
  // Read without waiting: the destructor must have delivered the stop by the time the scope
  // closes.
  auto events = recorder.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].result, VQTimer::kStopped);
}

}  // namespace
}  // namespace velquo
