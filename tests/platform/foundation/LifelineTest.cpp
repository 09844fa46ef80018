// A handler bound to an owner's lifeline runs only while the owner lives,
// holds it alive while it runs, and does nothing while the owner is being
// destroyed.
#include "platform/foundation/Lifeline.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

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

}  // namespace
}  // namespace foundation
