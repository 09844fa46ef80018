/*
 * Exercises container wrappers that expose their mutex and items side by side, so code sharing one
 * between threads takes the lock itself, as the concurrent insertions do.
 */
#include "engine/runtime/VQSTL.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace velquo {
namespace {

TEST(VQSTLTest, MapFromStandardMapAndFirstInsertWins) {
  VQMap<std::string, int> empty{std::map<std::string, int>{}};
  std::lock_guard lock(empty.mutex);
  EXPECT_TRUE(empty.items.empty());
  empty.items.insert({"a", 1});
  empty.items.insert({"a", 2});
  EXPECT_EQ(empty.items.at("a"), 1);
}

TEST(VQSTLTest, VectorSharesOwnershipWithSource) {
  std::vector<std::shared_ptr<int>> source = {std::make_shared<int>(1), std::make_shared<int>(2),
                                              std::make_shared<int>(3)};
  VQVector<std::shared_ptr<int>> copy(source);
  ASSERT_EQ(copy.items.size(), 3u);
  EXPECT_EQ(copy.items[1].get(), source[1].get());
  // One reference sits in source and one in copy, which makes 2; cloning the integers would leave
  // the count at 1.
  EXPECT_EQ(source[0].use_count(), 2);
}

TEST(VQSTLTest, SetKeepsOnePointerEntry) {
  int listener = 0;
  VQSet<int*> set;
  std::lock_guard lock(set.mutex);
  set.items.insert(&listener);
  set.items.insert(&listener);
  EXPECT_EQ(set.items.size(), 1u);
  set.items.erase(&listener);
  EXPECT_TRUE(set.items.empty());
}

TEST(VQSTLTest, CopyHasItsOwnLockAndItems) {
  VQMap<int, int> original{std::map<int, int>{{1, 1}}};
  VQMap<int, int> copy(original);
  std::lock_guard held(original.mutex);
  // The copy's lock is free from another thread while the original is held.
  std::thread other([&] {
    std::lock_guard lock(copy.mutex);
    copy.items[2] = 2;
  });
  // The original's lock is held until the test ends, so if both maps shared one mutex the other
  // thread would block and this join would never return.
  other.join();
  EXPECT_EQ(original.items.size(), 1u);
  EXPECT_EQ(copy.items.size(), 2u);
}

TEST(VQSTLTest, ConcurrentInsertsAllLand) {
  VQMap<std::string, int> map;
  auto insert = [&map](const std::string& prefix) {
    for (int i = 0; i < 1000; ++i) {
      std::lock_guard lock(map.mutex);
      map.items.insert({prefix + std::to_string(i), i});
    }
  };
  std::thread a(insert, "a"), b(insert, "b");
  a.join();
  b.join();
  // The prefixes keep the keys apart, a0 to a999 and b0 to b999, so a total below 2000 means an
  // insertion was lost.
  EXPECT_EQ(map.items.size(), 2000u);
}

}  // namespace
}  // namespace velquo
