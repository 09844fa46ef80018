// A handler bound to an owner's lifeline runs only while the owner lives,
// holds it alive while it runs, and does nothing while the owner is being
// destroyed. Its delayed call runs once, when its time comes, and never for
// an owner that has gone.
#include "platform/foundation/Lifeline.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "tests/support/TestEnvironment.h"

namespace foundation {
namespace {

class Owner : public std::enable_shared_from_this<Owner> {
 public:
  explicit Owner(std::vector<int>& heard) : heard_(heard) {}
  ~Owner() {
    if (onDestroy) onDestroy();
  }

  // A handler that records `n`, as the toolkit keeps one.
  std::function<void(int)> handler() {
    return lifeline_.bind(this, [this](int n) { heard_.push_back(n); });
  }
  // A handler that lets go of the owner's last reference, then reads it.
  std::function<void()> handlerDropping(std::shared_ptr<Owner>& last) {
    return lifeline_.bind(this, [this, &last] {
      last.reset();
      heard_.push_back(static_cast<int>(heard_.size()));
    });
  }

  // Records `n` in `seconds`.
  void later(double seconds, int n) {
    lifeline_.after(this, seconds, [this, n] { heard_.push_back(n); });
  }

  std::function<void()> onDestroy;

 private:
  std::vector<int>& heard_;
  Lifeline lifeline_;
};

TEST(LifelineTest, AHandlerRunsWhileItsOwnerLivesAndNotAfter) {
  std::vector<int> heard;
  auto owner = std::make_shared<Owner>(heard);
  const auto handler = owner->handler();
  handler(1);
  owner.reset();
  handler(2);
  EXPECT_EQ(heard, std::vector<int>{1});
}

TEST(LifelineTest, AHandlerThatLetsItsOwnerGoFinishesOnALiveOwner) {
  std::vector<int> heard;
  auto owner = std::make_shared<Owner>(heard);
  const std::weak_ptr<Owner> weak = owner;
  const auto handler = owner->handlerDropping(owner);
  handler();
  EXPECT_EQ(heard, std::vector<int>{0});
  EXPECT_TRUE(weak.expired());
}

TEST(LifelineTest, AHandlerCalledWhileItsOwnerIsDestroyedDoesNothing) {
  std::vector<int> heard;
  auto owner = std::make_shared<Owner>(heard);
  const auto handler = owner->handler();
  owner->onDestroy = [&] { handler(1); };
  owner.reset();
  EXPECT_TRUE(heard.empty());
}

TEST(LifelineTest, AnOwnerNoOneSharesIsKeptByItsScope) {
  std::vector<int> heard;
  std::function<void(int)> handler;
  {
    Owner owner(heard);
    handler = owner.handler();
    handler(1);
  }
  handler(2);
  EXPECT_EQ(heard, std::vector<int>{1});
}

TEST(LifelineTest, DelayedCallsRunOnceEachWhenTheirTimeComes) {
  supporttest::TestEnvironment env;
  std::vector<int> heard;
  auto owner = std::make_shared<Owner>(heard);
  owner->later(2, 2);
  owner->later(1, 1);
  env.advance(0.9);
  EXPECT_TRUE(heard.empty());
  env.advance(0.1);
  EXPECT_EQ(heard, std::vector<int>{1});
  env.advance(5);
  EXPECT_EQ(heard, (std::vector<int>{1, 2}));
}

TEST(LifelineTest, ADelayedCallOfAnOwnerThatHasGoneNeverRuns) {
  supporttest::TestEnvironment env;
  std::vector<int> heard;
  auto owner = std::make_shared<Owner>(heard);
  owner->later(1, 1);
  owner.reset();
  env.advance(1);
  EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace foundation
