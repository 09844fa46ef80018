#include "engine/runtime/VQTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/Wait.h"

namespace velquo {
namespace {

using namespace std::chrono_literals;
constexpr int kShortMs = 20;      // a countdown meant to elapse
constexpr int kLongMs = 5000;     // a countdown meant to be stopped early

// Records every callback with the thread it ran on.
class Recorder {
 public:
  VQTimer::Callback callback(char tag) {
    return [this, tag](VQTimer::Result result) {
      std::lock_guard lock(mutex_);
      events_.push_back({tag, result, std::this_thread::get_id()});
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
  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  supporttest::Changes changes_;
  std::vector<Event> events_;
};

TEST(VQTimerTest, ElapsesOnceOnItsOwnThread) {
  Recorder recorder;
  VQTimer timer(0, recorder.callback('x'));
  timer.cancel();  // idle: nothing happens
  timer.start(kShortMs, recorder.callback('a'));
  ASSERT_TRUE(recorder.waitFor(1));
  auto events = recorder.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].tag, 'a');
  EXPECT_EQ(events[0].result, VQTimer::kElapsed);
  EXPECT_NE(events[0].thread, std::this_thread::get_id());
}

TEST(VQTimerTest, CancelStopsAtOnce) {
  Recorder recorder;
  VQTimer timer(kLongMs, recorder.callback('a'));
  auto begin = std::chrono::steady_clock::now();
  timer.cancel();
  ASSERT_TRUE(recorder.waitFor(1));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s);
  EXPECT_EQ(recorder.events()[0].result, VQTimer::kStopped);
}

TEST(VQTimerTest, RestartStopsTheFirstAndRunsTheSecondFully) {
  Recorder recorder;
  VQTimer timer(kLongMs, recorder.callback('a'));
  timer.start(kShortMs, recorder.callback('b'));
  ASSERT_TRUE(recorder.waitFor(2));
  auto events = recorder.events();
  // Both results go to the callback current when each countdown ends.
  EXPECT_EQ(events[0].tag, 'b');
  EXPECT_EQ(events[0].result, VQTimer::kStopped);
  EXPECT_EQ(events[1].tag, 'b');
  EXPECT_EQ(events[1].result, VQTimer::kElapsed);
}

TEST(VQTimerTest, StartWithZeroOnlyStops) {
  Recorder recorder;
  VQTimer timer(kLongMs, recorder.callback('a'));
  timer.start(0, recorder.callback('b'));
  ASSERT_TRUE(recorder.waitFor(1));
  EXPECT_EQ(recorder.events()[0].tag, 'a');
  EXPECT_EQ(recorder.events()[0].result, VQTimer::kStopped);
}

TEST(VQTimerTest, CallbackChainsRestartsOnItsOwnTimer) {
  Recorder recorder;
  std::unique_ptr<VQTimer> timer;
  int fired = 0;
  auto record = recorder.callback('c');
  std::function<void(VQTimer::Result)> chain = [&](VQTimer::Result result) {
    record(result);
    if (result == VQTimer::kElapsed && ++fired < 3) timer->start(kShortMs, chain);
  };
  timer = std::make_unique<VQTimer>(0, chain);
  timer->start(kShortMs, chain);
  ASSERT_TRUE(recorder.waitFor(3));
  timer.reset();
  auto events = recorder.events();
  ASSERT_EQ(events.size(), 3u);
  for (const auto& e : events) EXPECT_EQ(e.result, VQTimer::kElapsed);
}

TEST(VQTimerTest, DestroyingDuringCountdownReportsStoppedBeforeReturning) {
  Recorder recorder;
  {
    VQTimer timer(kLongMs, recorder.callback('a'));
  }
  auto events = recorder.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].result, VQTimer::kStopped);
}

}  // namespace
}  // namespace velquo
