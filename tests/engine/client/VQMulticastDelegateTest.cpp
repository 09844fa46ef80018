// The delegate fan-out: calls on each registration's queue, repeated and
// removed registrations, destroyed delegates, and changes made while events
// are being delivered on several threads.
#include "engine/client/VQMulticastDelegate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "tests/support/TestEnvironment.h"
#include "platform/foundation/Watched.h"
#include "tests/support/Wait.h"

namespace vqsdk {
namespace {

// Records what each delivery looked like: value, thread, queue and number of calls. The fields are
// atomic or watched because deliveries run on queue threads while the test thread reads them.
class Listener {
 public:
  virtual ~Listener() = default;
  virtual void event(int value) {
    last = value;
    onMainThread = foundation::RunLoop::isMainThread();
    queue = foundation::DispatchQueue::current();
    // Counted last, so a test that has waited for the count finds the value, thread and queue of
    // that call already stored.
    calls.update([](int& count) { ++count; });
  }
  foundation::Watched<int> calls{0};
  std::atomic<int> last{0};
  std::atomic<bool> onMainThread{false};
  std::atomic<foundation::DispatchQueue*> queue{nullptr};
};

// The value is captured by copy because the listeners run later on their own queues, when this
// function has already returned.
void send(VQMulticastDelegate<Listener>& fanOut, int value) {
  fanOut.invoke([value](Listener& listener) { listener.event(value); });
}

// Registers one listener on the main queue and one on a serial queue, then checks where each call
// ran.
TEST(VQMulticastDelegateTest, EachRegistrationIsCalledOnItsQueue) {
  supporttest::TestEnvironment environment;
  VQMulticastDelegate<Listener> fanOut;
  auto onMain = std::make_shared<Listener>();
  auto onSerial = std::make_shared<Listener>();
  auto serial = foundation::DispatchQueue::createSerial("test.serial");
  fanOut.addDelegate(onMain, foundation::DispatchQueue::main());
  fanOut.addDelegate(onSerial, serial);
  // A registration without a queue is ignored: the listener still gets one call, and the count
  // below stays at 2.
  fanOut.addDelegate(onSerial, nullptr);

  send(fanOut, 7);
  EXPECT_EQ(onMain->calls.get(), 0);  // never on the sender's thread
  // The main queue gets its turn while this waits, which is why onMain had no call on the line
  // before.
  ASSERT_TRUE(supporttest::waitUntil([&] { return onMain->calls.get() == 1 && onSerial->calls.get() == 1; }));
  EXPECT_TRUE(onMain->onMainThread);
  EXPECT_EQ(onSerial->queue.load(), serial.get());
  EXPECT_EQ(onSerial->last, 7);
  EXPECT_EQ(fanOut.count(), 2u);
}

// A registration is a pair of listener and queue, so the same listener on two queues is called
// twice for one event.
TEST(VQMulticastDelegateTest, RepeatedRegistrationsAndRemovalByQueue) {
  supporttest::TestEnvironment environment;
  VQMulticastDelegate<Listener> fanOut;
  auto listener = std::make_shared<Listener>();
  auto serial = foundation::DispatchQueue::createSerial("test.serial");
  fanOut.addDelegate(listener, foundation::DispatchQueue::main());
  fanOut.addDelegate(listener, serial);
  send(fanOut, 1);
  ASSERT_TRUE(supporttest::waitUntil([&] { return listener->calls.get() == 2; }));

  // Naming a queue removes only that pair; the main queue registration remains.
  fanOut.removeDelegate(listener.get(), serial.get());
  EXPECT_EQ(fanOut.count(), 1u);
  // Without a queue, the listener's remaining registrations go, whichever queue they use.
  fanOut.removeDelegate(listener.get());
  EXPECT_EQ(fanOut.count(), 0u);
  send(fanOut, 2);
  // Lets any stray delivery run before the count is checked; otherwise an unchanged count would
  // prove nothing.
  environment.runUntilIdle();
  EXPECT_EQ(listener->calls.get(), 2);
}

// The list does not keep its delegates alive, and neither does an event already queued for them.
TEST(VQMulticastDelegateTest, DestroyedDelegatesAreNotCalledAndArePrunedAtTheNextEvent) {
  supporttest::TestEnvironment environment;
  VQMulticastDelegate<Listener> fanOut;
  auto survivor = std::make_shared<Listener>();
  auto doomed = std::make_shared<Listener>();
  fanOut.addDelegate(doomed, foundation::DispatchQueue::main());
  fanOut.addDelegate(survivor, foundation::DispatchQueue::main());

  send(fanOut, 1);  // queued for both, then the first one goes away
  std::weak_ptr<Listener> gone = doomed;
  doomed.reset();
  environment.runUntilIdle();
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(survivor->calls.get(), 1);
  // Draining the queue skips the dead listener but leaves its entry in the list, so the count is
  // still 2.
  EXPECT_EQ(fanOut.count(), 2u);
  send(fanOut, 2);
  // Sending the event prunes the entry at once; no queue has to run first.
  EXPECT_EQ(fanOut.count(), 1u);
}

// A delegate that removes itself and adds another while it is being called.
class SelfRemovingListener : public Listener {
 public:
  // Changes the list from within a delivery, so the fan-out must not hold a lock across the call
  // that removeDelegate or addDelegate would need.
  void event(int value) override {
    Listener::event(value);
    fanOut->removeDelegate(this);
    fanOut->addDelegate(added, foundation::DispatchQueue::main());
  }
  VQMulticastDelegate<Listener>* fanOut = nullptr;
  // Owned here because the fan-out does not keep its delegates alive.
  std::shared_ptr<Listener> added = std::make_shared<Listener>();
};

// Event 1 reaches only the original listener, which swaps itself for the added one; event 2 then
// reaches only the added one. Each ends with exactly one call.
TEST(VQMulticastDelegateTest, DelegatesMayChangeTheListFromInsideACall) {
  supporttest::TestEnvironment environment;
  VQMulticastDelegate<Listener> fanOut;
  auto listener = std::make_shared<SelfRemovingListener>();
  listener->fanOut = &fanOut;
  fanOut.addDelegate(listener, foundation::DispatchQueue::main());
  send(fanOut, 1);
  environment.runUntilIdle();
  send(fanOut, 2);
  environment.runUntilIdle();
  EXPECT_EQ(listener->calls.get(), 1);
  EXPECT_EQ(listener->added->calls.get(), 1);
  EXPECT_EQ(listener->added->last, 2);
}

// Two threads send 200 events each while a third keeps changing the list. Each of the eight
// lasting listeners must get all 400 calls, whatever happens to the other registrations.
TEST(VQMulticastDelegateTest, ManyQueuesSendersAndChangesAtOnce) {
  supporttest::TestEnvironment environment;
  constexpr int kListeners = 8;
  constexpr int kEvents = 200;
  VQMulticastDelegate<Listener> fanOut;
  std::vector<std::shared_ptr<Listener>> listeners;
  for (int i = 0; i < kListeners; ++i) {
    listeners.push_back(std::make_shared<Listener>());
    fanOut.addDelegate(listeners.back(), foundation::DispatchQueue::createSerial("q" + std::to_string(i)));
  }
  std::atomic<bool> done{false};
  std::thread churn([&] {
    // Registrations that come and go, and delegates that die, while events fly.
    while (!done) {
      auto transient = std::make_shared<Listener>();
      fanOut.addDelegate(transient, foundation::DispatchQueue::global());
      fanOut.removeDelegate(transient.get());
      // The listener's only owner is the temporary, so it dies at the end of this statement and
      // leaves a dead entry for a later event to prune.
      fanOut.addDelegate(std::make_shared<Listener>(), foundation::DispatchQueue::global());
    }
  });
  std::thread sender([&] {
    for (int i = 0; i < kEvents; ++i) send(fanOut, i);
  });
  // Sends from the test thread too, so two invocations can overlap.
  for (int i = 0; i < kEvents; ++i) send(fanOut, i);
  sender.join();
  // Set after both senders have finished, so the churn covers every event, and before the join,
  // which would otherwise wait forever.
  done = true;
  churn.join();
  ASSERT_TRUE(supporttest::waitUntil([&] {
    for (const auto& listener : listeners) {
      // Compares for equality, so a listener that is called too often fails the wait just as one
      // that misses an event does.
      if (listener->calls.get() != 2 * kEvents) return false;
    }
    return true;
  }));
}

}  // namespace
}  // namespace vqsdk
