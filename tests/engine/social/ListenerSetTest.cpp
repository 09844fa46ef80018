/*
 * Checks how a set of listener pointers is changed and called, both directly and through a queued
 * call on another thread. The listeners write their names into a list shared by the test, and the
 * tests read from it who was called. The set promises no calling order, so the checks hold
 * whichever listener comes first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/runtime/VQListenerSet.h"
#include "tests/support/Timeouts.h"

namespace velquo {
namespace {

struct Listener {
  std::string name;
  std::vector<std::string>* heard;
  std::function<void()> onCall;
  // The name is noted before onCall changes the set, so the call itself is on record.
  void call() {
    heard->push_back(name);
    if (onCall) onCall();
  }
};

TEST(ListenerSetTest, RegistersOnceAndNeverNull) {
  VQSet<Listener*> listeners;
  std::vector<std::string> heard;
  Listener a{"a", &heard, nullptr};
  addListenerTo(listeners, &a);
  addListenerTo(listeners, &a);
  // A null that got into the set would be dereferenced by the next notification.
  addListenerTo<Listener>(listeners, nullptr);
  notifyListeners(listeners, [](Listener& listener) { listener.call(); });
  EXPECT_EQ(heard, std::vector<std::string>{"a"});

  removeListenerFrom(listeners, &a);
  notifyListeners(listeners, [](Listener& listener) { listener.call(); });
  EXPECT_EQ(heard.size(), 1u);
}

// Whichever listener runs first removes the other and adds a third: the
// removed one hears nothing more, the added one only from the next event on.
TEST(ListenerSetTest, ChangesFromInsideACallApplyToTheNextEvent) {
  VQSet<Listener*> listeners;
  std::vector<std::string> heard;
  Listener a{"a", &heard, nullptr};
  Listener b{"b", &heard, nullptr};
  Listener c{"c", &heard, nullptr};
  const auto swapOut = [&](Listener* other) {
    return [&listeners, other, &c] {
      removeListenerFrom(listeners, other);
      addListenerTo(listeners, &c);
    };
  };
  a.onCall = swapOut(&b);
  b.onCall = swapOut(&a);
  addListenerTo(listeners, &a);
  addListenerTo(listeners, &b);

  notifyListeners(listeners, [](Listener& listener) { listener.call(); });
  // One name only: the first listener removed the other before its turn, and "c" has to wait for
  // the next event.
  ASSERT_EQ(heard.size(), 1u);
  const std::string first = heard.front();

  // If "a" ran first, the set now holds "a" and "c". Its onCall is cleared so that the second
  // round changes nothing.
  heard.clear();
  (first == "a" ? a : b).onCall = nullptr;
  notifyListeners(listeners, [](Listener& listener) { listener.call(); });
  // Sorting removes the calling order; "c" comes after both "a" and "b".
  std::sort(heard.begin(), heard.end());
  EXPECT_EQ(heard, (std::vector<std::string>{first, "c"}));
}

TEST(ListenerSetTest, QueuedCallRunsOnTheCallbackThread) {
  const auto listeners = std::make_shared<VQSet<Listener*>>();
  std::vector<std::string> heard;
  Listener a{"a", &heard, nullptr};
  addListenerTo(*listeners, &a);
  VQTaskQueue::VQTaskQueueThread callbackThread{"test-worker"};
  std::promise<std::thread::id> ranOn;
  queueListenerCall<Listener>(callbackThread, listeners, [&](Listener& listener) {
    listener.call();
    // Set after the name was written, so the test thread may read the list without a lock once it
    // has the result.
    ranOn.set_value(std::this_thread::get_id());
  });
  auto done = ranOn.get_future();
  ASSERT_EQ(done.wait_for(supporttest::kLocalEventLimit), std::future_status::ready);
  EXPECT_NE(done.get(), std::this_thread::get_id());
  EXPECT_EQ(heard, std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace velquo
