#pragma once
// Every request a peer received, in arrival order, for tests to read back.
// Each arrival wakes waiters here and the main run loop, so a test serving
// that loop until a condition on the requests holds re-checks it at once.
//
// Thread safety: every member may be called from any thread.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <mutex>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "tests/support/Wait.h"

namespace peers {

template <class Record>
class RequestLog {
 public:
  void add(Record record) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      records_.push_back(std::move(record));
      added_.notify();
    }
    foundation::RunLoop::main().wake();
  }

  // Waits until at least `count` records match or `limit` passes.
  template <class Predicate>
  bool waitForCount(Predicate matches, std::size_t count, supporttest::Limit limit) const {
    return added_.waitUntil(
        [&] {
          std::lock_guard<std::mutex> lock(mutex_);
          return static_cast<std::size_t>(std::count_if(records_.begin(), records_.end(), matches)) >= count;
        },
        limit);
  }

  std::vector<Record> all() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
  }

  template <class Predicate>
  std::vector<Record> where(Predicate matches) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Record> found;
    std::copy_if(records_.begin(), records_.end(), std::back_inserter(found), matches);
    return found;
  }

  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
  }

 private:
  mutable std::mutex mutex_;
  mutable supporttest::Changes added_;
  std::vector<Record> records_;
};

}  // namespace peers
