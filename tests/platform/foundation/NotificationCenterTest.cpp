/*
 * Checks who hears a posted notification, when, and until when. Observers are registered by name,
 * optionally narrowed to a sender or given a queue, and end by token, by owner, or when the owner
 * dies. Without a queue they run inside the post call, so results can be checked right after it;
 * with one, the environment must first run the pending work.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include "platform/foundation/DispatchQueue.h"
#include "tests/support/TestEnvironment.h"

using foundation::DispatchQueue;
using foundation::Notification;
using foundation::NotificationCenter;
using supporttest::TestEnvironment;
using foundation::Value;

// All tests use the one default center, so observers are not private to a test object. The
// environment is declared first and therefore exists before the center is fetched.
class NotificationCenterTest : public ::testing::Test {
 protected:
  supporttest::TestEnvironment env;
  NotificationCenter& center = NotificationCenter::defaultCenter();
};

TEST_F(NotificationCenterTest, DeliversByNameAndSenderWithObjectAndUserInfo) {
  int senderTag = 0;
  std::vector<std::string> got;
  auto any = center.addObserverForName("userLoginStateChange", nullptr, nullptr, [&](const Notification& n) {
    got.push_back("any:" + n.object.stringValue() + ":" + n.userInfo["k"].stringValue());
  });
  // The returned token is dropped on purpose of nothing else holding it: the observer still hears
  // the last post below, so the center keeps it registered.
  center.addObserverForName("userLoginStateChange", &senderTag, nullptr,
                            [&](const Notification&) { got.push_back("fromSender"); });
  center.postNotificationName("userLoginStateChange", Value(true), Value(Value::Dictionary{{"k", "v"}}));
  center.postNotificationName("userLoginStateChange", Value(false), Value(), &senderTag);
  center.postNotificationName("other");
  // The first post names no sender, so only the open observer hears it. The second reaches both,
  // in the order they were added; its missing user info reads as an empty string.
  EXPECT_EQ(got, (std::vector<std::string>{"any:1:v", "any:0:", "fromSender"}));

  center.removeObserver(any);
  EXPECT_TRUE(any->isRemoved());
  got.clear();
  center.postNotificationName("userLoginStateChange", Value(true), Value(), &senderTag);
  EXPECT_EQ(got, (std::vector<std::string>{"fromSender"}));
}

TEST_F(NotificationCenterTest, OwnerObserversAreWeakAndRemovable) {
  int calls = 0;
  auto owner = std::make_shared<int>(1);
  center.addObserver(owner, "a", [&](const Notification&) { ++calls; });
  center.addObserver(owner, "b", [&](const Notification&) { ++calls; });
  center.postNotificationName("a");
  center.removeObserver(owner.get(), "a");
  center.postNotificationName("a");
  center.postNotificationName("b");
  // One call from the first "a" and one from "b"; the second "a" came after its removal, which
  // left "b" in place.
  EXPECT_EQ(calls, 2);
  owner.reset();
  center.postNotificationName("b");
  EXPECT_EQ(calls, 2) << "a dead owner is not called";
}

TEST_F(NotificationCenterTest, RemovalDuringDeliveryIsSafe) {
  std::shared_ptr<NotificationCenter::ObserverToken> second;
  int firstCalls = 0;
  int secondCalls = 0;
  center.addObserverForName("n", nullptr, nullptr, [&](const Notification&) {
    ++firstCalls;
    // The token is captured by reference because it is assigned only after this observer is added.
    center.removeObserver(second);       // a later observer of the same post
    center.removeAllObservers();         // including the running one
  });
  second = center.addObserverForName("n", nullptr, nullptr, [&](const Notification&) { ++secondCalls; });
  center.postNotificationName("n");
  center.postNotificationName("n");
  // The first post reaches only the first observer, which removes the second before its turn; the
  // second post finds no one.
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 0);
}

TEST_F(NotificationCenterTest, QueuedObserversRunOnTheirQueue) {
  bool onMain = false;
  auto token = center.addObserverForName("q", nullptr, DispatchQueue::main(), [&](const Notification&) {
    onMain = DispatchQueue::current() == DispatchQueue::main().get();
  });
  center.postNotificationName("q");
  EXPECT_FALSE(onMain) << "delivered later, on the main queue";
  env.runUntilIdle();
  EXPECT_TRUE(onMain);

  onMain = false;
  center.postNotificationName("q");
  // The delivery is already queued here, so removal must be checked again when it runs.
  center.removeObserver(token);
  env.runUntilIdle();
  EXPECT_FALSE(onMain) << "removed before the queued delivery ran";
}
