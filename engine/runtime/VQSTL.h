#pragma once
// Locked containers: a standard container (`items`) together with the
// recursive mutex that guards it. They add no operation of their own; the
// holder locks `mutex` (std::lock_guard lock(map.mutex)) and works on
// `items` directly, reads included. The lock is recursive so a holder may
// re-enter its own locked operations. A copy gets a fresh lock of its own.
//
// Thread safety: every access to `items` must hold `mutex`; locks of
// different containers are independent.

#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace velquo {

class VQSTLBase {
 public:
  VQSTLBase() = default;
  // A copy never shares its source's lock.
  VQSTLBase(const VQSTLBase&) {}
  VQSTLBase& operator=(const VQSTLBase&) { return *this; }

  mutable std::recursive_mutex mutex;
};

// The shared body of VQMap, VQSet and VQVector.
template <typename Container>
class VQLockedContainer : public VQSTLBase {
 public:
  VQLockedContainer() = default;
  explicit VQLockedContainer(const Container& source) : items(source) {}
  VQLockedContainer(const VQLockedContainer& other) : VQSTLBase(), items(other.snapshot()) {}
  VQLockedContainer& operator=(const VQLockedContainer& other) {
    if (this != &other) {
      Container copy = other.snapshot();
      std::lock_guard lock(mutex);
      items = std::move(copy);
    }
    return *this;
  }
  virtual ~VQLockedContainer() = default;

  // A copy of the items taken under the lock.
  Container snapshot() const {
    std::lock_guard lock(mutex);
    return items;
  }

  Container items;
};

// Ordered by the key's less-than.
template <typename K, typename V>
class VQMap : public VQLockedContainer<std::map<K, V>> {
 public:
  using VQLockedContainer<std::map<K, V>>::VQLockedContainer;
};

// Ordered by less-than (pointer sets: by address).
template <typename T>
class VQSet : public VQLockedContainer<std::set<T>> {
 public:
  using VQLockedContainer<std::set<T>>::VQLockedContainer;
};

// Insertion order.
template <typename T>
class VQVector : public VQLockedContainer<std::vector<T>> {
 public:
  using VQLockedContainer<std::vector<T>>::VQLockedContainer;
};

}  // namespace velquo
