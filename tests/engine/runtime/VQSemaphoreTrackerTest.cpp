#include "engine/runtime/VQSemaphoreTracker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include "tests/support/TestEnvironment.h"
#include "tests/support/Timeouts.h"

namespace velquo {
namespace {

constexpr long kLongLimitMs =
    supporttest::inMilliseconds(supporttest::kLocalEventLimit);  // reached only when a wake-up is lost

// Puts `identifier` in the table, then runs `action` on another thread at
// once: whether it lands before the wait sleeps or while it sleeps, the wait
// ends with it.
std::thread whenWaiting(VQSemaphoreTracker& tracker, const std::string& identifier, std::function<void()> action) {
  tracker.registerWait(identifier);
  return std::thread(std::move(action));
}

TEST(VQSemaphoreTrackerTest, NotifyAndCancelHandOverStatusAndResult) {
  struct Case {
    bool cancel;
    int handed;
    int expectedStatus;
  } cases[] = {{false, 7, VQSemaphoreTracker::kNotified}, {true, 201, VQSemaphoreTracker::kCancelled}};
  for (const auto& c : cases) {
    VQSemaphoreTracker tracker;
    std::atomic<bool> accepted{false};
    auto waker = whenWaiting(tracker, "id", [&] {
      accepted = c.cancel ? tracker.cancel("id", c.handed) : tracker.notify("id", c.handed);
    });
    int result = 0;
    EXPECT_EQ(tracker.wait("id", result, kLongLimitMs), c.expectedStatus);
    waker.join();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(result, c.handed);
    EXPECT_FALSE(tracker.isWaiting("id"));
  }
}

TEST(VQSemaphoreTrackerTest, TimeOutReturnsOneAndLeavesTheTable) {
  // The limit is read off the process clock: the wait ends once the test
  // moves it by the limit, not before.
  supporttest::TestEnvironment environment;
  const double start = environment.clock().monotonicNow();
  VQSemaphoreTracker tracker;
  int result = -9;
  auto waited = std::async(std::launch::async, [&] {
    const int status = tracker.wait("slow", result, 30);
    return std::make_pair(status, foundation::Clock::monotonic() - start);
  });
  ASSERT_TRUE(environment.clock().awaitWaiterDueByForTesting(start + 0.03, supporttest::kLocalEventLimit));
  environment.clock().advance(0.029);
  EXPECT_NE(waited.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
  environment.clock().advance(0.002);
  const auto [status, elapsed] = waited.get();
  EXPECT_EQ(status, VQSemaphoreTracker::kTimedOut);
  EXPECT_GE(elapsed, 0.03);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(tracker.isWaiting("slow"));
  EXPECT_EQ(tracker.waitingCount(), 0u);
}

TEST(VQSemaphoreTrackerTest, UnlimitedWaitEndsOnlyOnRequest) {
  VQSemaphoreTracker tracker;
  auto waker = whenWaiting(tracker, "forever", [&] { tracker.notify("forever"); });
  EXPECT_EQ(tracker.wait("forever", 0), VQSemaphoreTracker::kNotified);
  waker.join();
}

TEST(VQSemaphoreTrackerTest, NotifyWithoutWaiterChangesNothing) {
  VQSemaphoreTracker tracker;
  EXPECT_FALSE(tracker.notify("nobody", 1));
  EXPECT_FALSE(tracker.cancel("nobody", 1));
  EXPECT_EQ(tracker.waitingCount(), 0u);
}

TEST(VQSemaphoreTrackerTest, CancelAllWakesEveryWaitWithItsResult) {
  VQSemaphoreTracker tracker;
  auto waitOn = [&](const std::string& id) {
    return std::async(std::launch::async, [&tracker, id] {
      int result = 0;
      int status = tracker.wait(id, result, kLongLimitMs);
      return std::make_pair(status, result);
    });
  };
  tracker.registerWait("a");
  tracker.registerWait("b");
  auto a = waitOn("a");
  auto b = waitOn("b");
  tracker.cancelAll(-3);
  for (auto* f : {&a, &b}) {
    auto [status, result] = f->get();
    EXPECT_EQ(status, VQSemaphoreTracker::kCancelled);
    EXPECT_EQ(result, -3);
  }
}

// Regression: an answer arriving between sending a request and entering the
// wait used to be dropped, and the wait ran to its limit (then error 301).
TEST(VQSemaphoreTrackerTest, AnswerBeforeWaitIsKeptWhenRegisteredFirst) {
  VQSemaphoreTracker tracker;
  tracker.registerWait("msg-1");
  EXPECT_TRUE(tracker.isWaiting("msg-1"));
  EXPECT_TRUE(tracker.notify("msg-1", 42));  // the server answered already
  int result = 0;
  // A lost answer would run the wait to its limit and end it timed out.
  EXPECT_EQ(tracker.wait("msg-1", result, kLongLimitMs), VQSemaphoreTracker::kNotified);
  EXPECT_EQ(result, 42);
  EXPECT_FALSE(tracker.isWaiting("msg-1"));

  tracker.registerWait("msg-2");
  tracker.cancelAll(-1);  // logout before the wait began
  EXPECT_EQ(tracker.wait("msg-2", result, kLongLimitMs), VQSemaphoreTracker::kCancelled);
  EXPECT_EQ(result, -1);

  tracker.registerWait("msg-3");
  tracker.unregisterWait("msg-3");
  EXPECT_FALSE(tracker.isWaiting("msg-3"));
}

// Regression: a send's acknowledgement (notify) followed at once by the
// disconnect (cancelAll -3) read as "disconnected", and the send went out
// again as a new message.
TEST(VQSemaphoreTrackerTest, NotificationIsNotOverwrittenByALaterCancel) {
  VQSemaphoreTracker tracker;
  tracker.registerWait("ack");
  EXPECT_TRUE(tracker.notify("ack", 0));
  tracker.cancelAll(-3);
  EXPECT_TRUE(tracker.cancel("ack", -2));
  int result = 9;
  EXPECT_EQ(tracker.wait("ack", result, kLongLimitMs), VQSemaphoreTracker::kNotified);
  EXPECT_EQ(result, 0);

  // A cancellation stays open to the answer that follows it.
  tracker.registerWait("late");
  tracker.cancelAll(-3);
  EXPECT_TRUE(tracker.notify("late", 5));
  EXPECT_EQ(tracker.wait("late", result, kLongLimitMs), VQSemaphoreTracker::kNotified);
  EXPECT_EQ(result, 5);
}

// Regression: a wait ended by a notice that was not the answer (a late
// connection notice) removed the slot, so the answer arriving before the
// next wait found no slot and was lost. A kept slot holds it for that wait.
TEST(VQSemaphoreTrackerTest, KeptSlotHoldsAnAnswerArrivingBetweenTwoWaits) {
  VQSemaphoreTracker tracker;
  int result = 0;
  EXPECT_FALSE(tracker.rearm("ack", result));
  auto notice = whenWaiting(tracker, "ack", [&] { tracker.cancel("ack", -2); });
  EXPECT_EQ(tracker.waitKeepingSlot("ack", result, kLongLimitMs), VQSemaphoreTracker::kCancelled);
  notice.join();
  EXPECT_EQ(result, -2);

  EXPECT_TRUE(tracker.notify("ack", 7)) << "the answer found no slot";
  EXPECT_TRUE(tracker.rearm("ack", result));
  EXPECT_EQ(result, 7);
  EXPECT_EQ(tracker.waitKeepingSlot("ack", result, kLongLimitMs), VQSemaphoreTracker::kNotified);
  EXPECT_EQ(result, 7);
  EXPECT_TRUE(tracker.isWaiting("ack"));
  tracker.unregisterWait("ack");
  EXPECT_EQ(tracker.waitingCount(), 0u);
}

// Re-arming forgets how the last wait ended unless it was the answer: the
// next wait sleeps again until its own wake-up or time-out.
TEST(VQSemaphoreTrackerTest, RearmForgetsACancelOrTimeOut) {
  VQSemaphoreTracker tracker;
  int result = 0;
  EXPECT_EQ(tracker.waitKeepingSlot("ack", result, 10), VQSemaphoreTracker::kTimedOut);
  EXPECT_FALSE(tracker.rearm("ack", result));
  tracker.cancel("ack", -3);
  EXPECT_FALSE(tracker.rearm("ack", result));
  auto answer = whenWaiting(tracker, "ack", [&] { tracker.notify("ack", 0); });
  EXPECT_EQ(tracker.waitKeepingSlot("ack", result, kLongLimitMs), VQSemaphoreTracker::kNotified);
  answer.join();
  EXPECT_EQ(result, 0);
}

// A caller letting its slot go learns of an answer that reached it after
// the last wait ended; an answer after that finds no slot, so each answer is
// seen exactly once, by the caller or by the notifier.
TEST(VQSemaphoreTrackerTest, UnregisteringTellsOfAnAnswerThatCameMeanwhile) {
  VQSemaphoreTracker tracker;
  int result = 0;
  EXPECT_FALSE(tracker.unregisterWait("absent", result));
  EXPECT_FALSE(tracker.rearm("ack", result));
  EXPECT_TRUE(tracker.notify("ack", 5));
  EXPECT_TRUE(tracker.unregisterWait("ack", result));
  EXPECT_EQ(result, 5);
  EXPECT_FALSE(tracker.notify("ack", 6)) << "a later answer found the slot";

  tracker.registerWait("cancelled");
  tracker.cancel("cancelled", -3);
  EXPECT_FALSE(tracker.unregisterWait("cancelled", result));
  EXPECT_EQ(tracker.waitingCount(), 0u);
}

TEST(VQSemaphoreTest, TwoWaitersOnOneSlotWakeTogether) {
  VQSemaphoreTracker::VQSemaphore slot;
  auto waiter = [&] {
    return std::async(std::launch::async, [&] {
      int result = 0;
      int status = slot.wait(result, kLongLimitMs);
      return std::make_pair(status, result);
    });
  };
  auto first = waiter();
  auto second = waiter();
  int handed = 9;
  slot.wake(VQSemaphoreTracker::kNotified, &handed);
  for (auto* f : {&first, &second}) EXPECT_EQ(f->get(), std::make_pair(0, 9));
}

TEST(VQSemaphoreTest, SlotKeepsEarlyCancelAndTimesOut) {
  VQSemaphoreTracker::VQSemaphore early;
  early.cancel();
  EXPECT_EQ(early.wait(kLongLimitMs), VQSemaphoreTracker::kCancelled);

  VQSemaphoreTracker::VQSemaphore slot;
  EXPECT_EQ(slot.status(), VQSemaphoreTracker::kCreated);
  int result = 5;
  EXPECT_EQ(slot.wait(result, 10), VQSemaphoreTracker::kTimedOut);
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace velquo
